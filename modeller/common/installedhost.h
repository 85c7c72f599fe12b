// Where the main window installs itself as one of the interfaces of what the areas ask of it
// (CommonHost, ShapesHost, PartsHost, ...): one object of each interface, null while no main
// window is loaded. Each interface's header names its own pair of functions over it.
#pragma once

template <class Host> class InstalledHost {
public:
    static Host* get() { return host_; }
    static void set(Host* host) { host_ = host; }

private:
    static inline Host* host_ = nullptr;
};
