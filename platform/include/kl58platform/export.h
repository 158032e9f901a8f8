// Symbol visibility of the platform library: everything else in the project is hidden.
#pragma once

#define KL58_PLATFORM_API __attribute__((visibility("default")))
