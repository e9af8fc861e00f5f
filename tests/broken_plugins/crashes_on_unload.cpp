// A library that loads cleanly but whose finalizer faults when it is
// closed: the host must see that in its trial and never load it itself.
#include <csignal>

__attribute__((destructor)) static void fault_while_closing() { std::raise(SIGSEGV); }
