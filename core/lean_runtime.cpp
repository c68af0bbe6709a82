// Linked into ornilo.exe only (not into the test programs): the parts of the
// C++ runtime that would otherwise drag a quarter of the program's size in.
//
// The program catches no exception: every error the standard library would
// throw (a string too long, memory exhausted) ends in std::terminate and so
// in the crash report. Ending there at once does the same without the
// library's exception classes, which bring a second copy of std::string, and
// without its default terminate handler, which brings a C++ name demangler
// to print the exception's type on a console the program does not have.
#include <cstdlib>
#include <exception>

namespace std {

[[noreturn]] void __throw_bad_exception() { std::terminate(); }
[[noreturn]] void __throw_bad_alloc() { std::terminate(); }
[[noreturn]] void __throw_bad_array_new_length() { std::terminate(); }
[[noreturn]] void __throw_bad_cast() { std::terminate(); }
[[noreturn]] void __throw_bad_typeid() { std::terminate(); }
[[noreturn]] void __throw_logic_error(const char*) { std::terminate(); }
[[noreturn]] void __throw_domain_error(const char*) { std::terminate(); }
[[noreturn]] void __throw_invalid_argument(const char*) { std::terminate(); }
[[noreturn]] void __throw_length_error(const char*) { std::terminate(); }
[[noreturn]] void __throw_out_of_range(const char*) { std::terminate(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { std::terminate(); }
[[noreturn]] void __throw_runtime_error(const char*) { std::terminate(); }
[[noreturn]] void __throw_range_error(const char*) { std::terminate(); }
[[noreturn]] void __throw_overflow_error(const char*) { std::terminate(); }
[[noreturn]] void __throw_underflow_error(const char*) { std::terminate(); }

}  // namespace std

namespace __gnu_cxx {

// Only in effect until the crash handler installs its own (see crash.cpp).
void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
