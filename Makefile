# Thin wrapper over the set-up script and the CMake presets.
.PHONY: all setup build demo test test-default test-asan clean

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

test-default: build
	ctest --preset default

test-asan: setup
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

# The suite runs twice: in the default build and under AddressSanitizer and
# UndefinedBehaviorSanitizer; either failing fails the target.
test: test-default test-asan

clean:
	rm -rf build build-asan
