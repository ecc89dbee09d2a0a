// Which line reader a load uses: the scanner and parser alone (the
// reference), or the fast line reader in front of them with SSE2 or AVX2
// (logread/fast_lines.h), and how a load's request becomes one of them.
#pragma once

#include <cstdint>
#include <string_view>

// Which line reader a load uses. automatic: the environment variable
// ZEMBRAT_LINE_PATH if set (reference, sse2 or avx2), else the fastest the
// processor has. A request for AVX2 on a processor without it reads with
// SSE2; without SSE2 (not an x86 processor) every line takes the reference.
enum class LinePath : uint8_t { automatic, reference, sse2, avx2 };
inline constexpr std::string_view linePathVariable = "ZEMBRAT_LINE_PATH";
std::string_view linePathName(LinePath path);
// The path a load takes for a request. False (and `path` untouched) when the
// environment variable names no path.
bool resolveLinePath(LinePath requested, LinePath& path);

