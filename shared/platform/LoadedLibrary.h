#pragma once

#include <dlfcn.h>

namespace velmora::platform {

// A shared library opened when it is first needed instead of linked, so a
// process that never needs it never maps it. It stays loaded for the rest of
// the process, as a linked library does.
class LoadedLibrary final {
public:
    explicit LoadedLibrary(const char* soname) : m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool isLoaded() const { return m_handle != nullptr; }
    // Sets `function` to the library's `name`; false when it has none.
    template <typename Function>
    bool resolve(const char* name, Function& function) const {
        function = m_handle ? reinterpret_cast<Function>(dlsym(m_handle, name)) : nullptr;
        return function != nullptr;
    }

private:
    void* m_handle;
};

}  // namespace velmora::platform
