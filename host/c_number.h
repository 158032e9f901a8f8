// Numbers in the host's files and on its terminal are written and read with the decimal point,
// whatever LC_NUMERIC the process runs under (the toolkit sets the process's locale from the
// environment, where the point may be a comma).
#pragma once

#include <string>

namespace kl58::host {

// printf-style formatting in the "C" locale; the process's locale is left as it is.
std::string CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kl58::host
