// Clears the upper halves of the processor's vector registers before a long floating-point pass.
#pragma once

namespace geolark {

#if defined(__x86_64__) || defined(__i386__)
namespace detail {
__attribute__((target("avx"))) inline void ZeroUpperVectorHalves() {
  __builtin_ia32_vzeroupper();
}
}  // namespace detail

// Code that some libraries run (in the window's process, before main already) can leave the
// upper halves of the AVX registers in use; new threads inherit that state. Every plain SSE
// instruction then pays a transition penalty on Intel processors: the step distances of a long
// log took 12 times as long in the window as in the command-line program. Called at the start of
// each long pass over the records, on the thread that runs it. The registers are the caller's to
// lose across any call, so this changes nothing else.
inline void ClearUpperVectorState() {
  static const bool avx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  if (avx) detail::ZeroUpperVectorHalves();
}
#else
inline void ClearUpperVectorState() {}
#endif

}  // namespace geolark
