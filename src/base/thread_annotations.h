// Clang thread-safety annotations. Under clang with -Wthread-safety the
// compiler checks them (the `make test` run includes such a build); other
// compilers see nothing.
#pragma once

#if defined(__clang__)
#define VISTREL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VISTREL_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) VISTREL_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY VISTREL_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) VISTREL_THREAD_ANNOTATION(guarded_by(x))
#define ACQUIRED_BEFORE(...) VISTREL_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) VISTREL_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) VISTREL_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) VISTREL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VISTREL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUDES(...) VISTREL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) VISTREL_THREAD_ANNOTATION(assert_capability(x))
#define NO_THREAD_SAFETY_ANALYSIS VISTREL_THREAD_ANNOTATION(no_thread_safety_analysis)
