#include "kl58platform/module_resources.h"

namespace kl58::platform {

namespace {
// Resources are made current by the thread that shows windows; the host's UI thread.
thread_local const ModuleResources* t_current = nullptr;
}  // namespace

const ModuleResources* CurrentResources() { return t_current; }

const DialogTemplate* FindDialogTemplate(int32_t id)
{
    if (!t_current) return nullptr;
    for (int32_t i = 0; i < t_current->dialogCount; ++i) {
        if (t_current->dialogs[i]->id == id) return t_current->dialogs[i];
    }
    return nullptr;
}

ResourceScope::ResourceScope(const ModuleResources* resources) : m_previous(t_current)
{
    t_current = resources;
}

ResourceScope::~ResourceScope() { t_current = m_previous; }

}  // namespace kl58::platform
