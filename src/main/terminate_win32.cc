// The program's own terminate handler. libstdc++'s default one prints the
// type of the exception, which links the C++ demangler (about 45 KB); a
// GUI-subsystem program has no console to print it to. Defining the
// default handler here keeps the library's, and the demangler with it, out
// of the link: the process simply ends, as it would after the message.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
