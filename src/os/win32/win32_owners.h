// One owner type for each kind of Windows resource the Win32 files hold for
// a while: each releases its resource once, when it goes or on reset(), and
// moves but never copies. Nothing here is released by hand elsewhere.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <utility>

namespace vistrel::win32 {

// A value and the one call that releases it. Empty is the value-initialised
// one (a null pointer, or none).
template <typename Value, typename Release>
class UniqueResource {
 public:
  UniqueResource() = default;
  explicit UniqueResource(Value value, Release release = Release{}) : value_(value), release_(release) {}
  ~UniqueResource() { reset(); }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  UniqueResource(UniqueResource&& other) noexcept
      : value_(std::exchange(other.value_, Value{})), release_(other.release_) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) {
      reset(std::exchange(other.value_, Value{}));
      release_ = other.release_;
    }
    return *this;
  }

  Value get() const { return value_; }
  // Where a procedure writes the value it makes; whatever was held is
  // released first.
  Value* put() {
    reset();
    return &value_;
  }
  // Where a procedure that may replace the value (an in-out argument) finds
  // it; the owner then holds what the procedure left.
  Value* inOut() { return &value_; }
  void reset(Value value = Value{}) {
    if (value_ != Value{}) release_(value_);
    value_ = value;
  }
  explicit operator bool() const { return value_ != Value{}; }

 private:
  Value value_{};
  Release release_{};
};

// A kernel handle (CloseHandle). INVALID_HANDLE_VALUE, which CreateFileW
// returns for none, counts as empty too.
struct CloseKernelHandle {
  void operator()(HANDLE handle) const {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};
class UniqueHandle : public UniqueResource<HANDLE, CloseKernelHandle> {
 public:
  using UniqueResource::UniqueResource;
  bool valid() const { return get() != nullptr && get() != INVALID_HANDLE_VALUE; }
};

// Memory the system allocated with LocalAlloc for the caller (a string SID,
// a security descriptor).
struct FreeLocalMemory {
  void operator()(void* memory) const { ::LocalFree(memory); }
};
template <typename T>
using UniqueLocalMemory = UniqueResource<T*, FreeLocalMemory>;

// A private namespace's boundary descriptor (CreateBoundaryDescriptorW).
struct DeleteBoundary {
  void operator()(HANDLE boundary) const { ::DeleteBoundaryDescriptor(boundary); }
};
using UniqueBoundaryDescriptor = UniqueResource<HANDLE, DeleteBoundary>;

// A COM interface pointer the caller was given a reference to.
struct ReleaseComObject {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
class ComPtr : public UniqueResource<Interface*, ReleaseComObject> {
 public:
  using UniqueResource<Interface*, ReleaseComObject>::UniqueResource;
  Interface* operator->() const { return this->get(); }
};

// A BSTR the caller must free. SysFreeString lives in oleaut32, looked up at
// run time like VariantClear below.
class UniqueBstr {
 public:
  using FreeFn = void(WINAPI*)(BSTR);
  explicit UniqueBstr(FreeFn free) : free_(free) {}
  ~UniqueBstr() { reset(); }
  UniqueBstr(const UniqueBstr&) = delete;
  UniqueBstr& operator=(const UniqueBstr&) = delete;

  BSTR* put() {
    reset();
    return &value_;
  }
  BSTR get() const { return value_; }
  void reset() {
    if (value_) free_(value_);
    value_ = nullptr;
  }

 private:
  FreeFn free_;
  BSTR value_ = nullptr;
};

// A VARIANT the caller must clear. VariantClear lives in oleaut32, which is
// looked up at run time: the owner is handed the procedure found.
class UniqueVariant {
 public:
  using ClearFn = HRESULT(WINAPI*)(VARIANTARG*);
  explicit UniqueVariant(ClearFn clear) : clear_(clear) { value_.vt = VT_EMPTY; }
  ~UniqueVariant() { reset(); }
  UniqueVariant(const UniqueVariant&) = delete;
  UniqueVariant& operator=(const UniqueVariant&) = delete;

  VARIANT* put() {
    reset();
    return &value_;
  }
  const VARIANT& get() const { return value_; }
  void reset() {
    if (value_.vt != VT_EMPTY) clear_(&value_);
    value_.vt = VT_EMPTY;
  }

 private:
  ClearFn clear_;
  VARIANT value_;
};

}  // namespace vistrel::win32
