// Benchmarks run with settings and data folders of their own, never the user's.
#include <cstdlib>
#include <string>

namespace {

struct BenchHome {
    BenchHome()
    {
        std::string folder = "/tmp/kl58-bench-XXXXXX";
        if (!mkdtemp(folder.data())) return;
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    }
} g_benchHome;

}  // namespace
