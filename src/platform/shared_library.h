#ifndef VANDRELL_PLATFORM_SHARED_LIBRARY_H_
#define VANDRELL_PLATFORM_SHARED_LIBRARY_H_

#include <string>

/// A library that only some runs need, loaded by the name its ABI has
/// (its soname, "libacl.so.1") when a run first needs it, and kept until
/// the process ends.  A program linked against it would load it, and all
/// it needs, at every start.
class SharedLibrary {
 public:
  /// Loads `soname`, every symbol bound now; loading it again is cheap.
  explicit SharedLibrary(const char* soname);
  /// Whether the library was found and loaded.
  bool loaded() const { return handle_ != nullptr; }
  /// Why it was not, in the loader's words.
  const std::string& error() const { return error_; }
  /// The function `name`, or null where the library or the function is
  /// not there.
  template <typename Function>
  Function* Find(const char* name) const {
    return reinterpret_cast<Function*>(Symbol(name));
  }

 private:
  void* Symbol(const char* name) const;

  void* handle_ = nullptr;
  std::string error_;
};

#endif  // VANDRELL_PLATFORM_SHARED_LIBRARY_H_
