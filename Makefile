# Thin wrapper over the set-up script and the CMake presets.
# The guides' pictures: chosen screenshots and renderings that the test suite leaves in
# build/artifacts/, copied under stable names into docs/images/ (run after make test).
DOC_IMAGES = settings_dialog_129.png control_window_132.png calib_mode_134.png field_calib_133.png \
  field_calib_133_rings_forgotten.png caliper_log_test.png:caliper_log.png certificate_test-1.png:certificate.png \
  console_ru_3_stopped.png:console_ru.png \
  console_ru_5_pass_dialog.png:console_pass_dialog_ru.png console_ru_2_quit_question.png:console_quit_ru.png

# The Debian packages (driver, calibration library, host, -dev) in build/, checked with lintian.
.PHONY: package docs-images all setup build demo test test-default test-asan test-fuzz fuzz-build fuzz clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	cmake --preset default
	cmake --build --preset default

# The main job on a simulated tool, in a scratch folder of its own (DEMO_DIR=... names another).
DEMO_DIR ?= demo
demo: build
	DEMO_DIR="$(DEMO_DIR)" BUILD_DIR="$(CURDIR)/build" bash scripts/demo.sh

# The suites run one test per core: many tests wait on their programs and clocks more than they
# compute, and the install tests take turns through a resource lock of their own.
CTEST_JOBS ?= $(shell nproc)

test-default: build
	ctest --preset default -j$(CTEST_JOBS)

test-asan: setup
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan -j$(CTEST_JOBS)

# The fuzz targets (clang, libFuzzer, ASan and UBSan), built on their own in build-fuzz/.
fuzz-build: setup
	cmake --preset fuzz
	cmake --build --preset fuzz

# A short fixed run of each fuzz target: its corpus, then a fixed number of mutations.
test-fuzz: fuzz-build
	ctest --preset fuzz -j$(CTEST_JOBS)

# Each fuzz target for FUZZ_SECONDS; what it finds stays in build-fuzz/fuzz/TARGET/ (new inputs
# in new/, crashing ones in crashes/), and a crash in any target fails the whole run.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = telemetry_reader host_options image_checker frame_converter las_number tool_line_decoder
fuzz: fuzz-build
	@mkdir -p build-fuzz/fuzz; failed=""; for t in $(FUZZ_TARGETS); do \
	  echo "== $$t: $(FUZZ_SECONDS) s, log in build-fuzz/fuzz/$$t.log"; \
	  if bash fuzz/run_target.sh build-fuzz/bin/fuzz_$$t tests/fuzz/corpus/$$t build-fuzz/fuzz/$$t \
	      -max_total_time=$(FUZZ_SECONDS) >build-fuzz/fuzz/$$t.log 2>&1; then \
	    grep -E '^(Done|stat::(number_of_executed_units|new_units_added))' build-fuzz/fuzz/$$t.log; \
	  else \
	    tail -n 30 build-fuzz/fuzz/$$t.log; failed="$$failed $$t"; \
	  fi; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz: crashes in$$failed (see build-fuzz/fuzz/*/crashes/)"; exit 1; fi; \
	echo "fuzz: no crash in $(FUZZ_TARGETS)"

# The suite runs twice: in the default build and under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target briefly; any failing fails the target.
test: test-default test-asan test-fuzz

package: build
	cmake --build --preset default --target package
	lintian --fail-on error build/*.deb

docs-images:
	@mkdir -p docs/images; for pair in $(DOC_IMAGES); do \
	  from="$${pair%%:*}"; to="$${pair#*:}"; \
	  if [ ! -f "build/artifacts/$$from" ]; then echo "docs-images: build/artifacts/$$from is missing: run make test first" >&2; exit 1; fi; \
	  cp "build/artifacts/$$from" "docs/images/$$to"; echo "docs/images/$$to"; \
	done

clean:
	rm -rf build build-asan build-fuzz
