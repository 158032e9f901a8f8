// A module's resources and which module's resources are current. Windows are built from the
// template of the given id in the resources current at that moment, so a driver module makes its
// own current around each window it shows and the host's come back afterwards.
#pragma once

#include <cstdint>

#include "kl58platform/dialog_template.h"
#include "kl58platform/export.h"

namespace kl58::platform {

struct ModuleResources {
    const char* moduleName;  // UTF-8; the caption of the module's message boxes
    const DialogTemplate* const* dialogs;
    int32_t dialogCount;
};

// The resources current on this process's UI thread; null when no module made its own current.
KL58_PLATFORM_API const ModuleResources* CurrentResources();
// The template of `id` among the current resources, or null.
KL58_PLATFORM_API const DialogTemplate* FindDialogTemplate(int32_t id);

// Makes a module's resources current for its lifetime and restores the previous ones.
class KL58_PLATFORM_API ResourceScope {
public:
    explicit ResourceScope(const ModuleResources* resources);
    ~ResourceScope();
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;

private:
    const ModuleResources* m_previous;
};

}  // namespace kl58::platform
