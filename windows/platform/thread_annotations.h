// Clang thread-safety annotations; they document which lock guards what and
// compile to nothing elsewhere.
#pragma once

#if defined(__clang__)
#define VISTREL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VISTREL_THREAD_ANNOTATION(x)
#endif

#define GUARDED_BY(x) VISTREL_THREAD_ANNOTATION(guarded_by(x))
#define REQUIRES(...) VISTREL_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) VISTREL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
