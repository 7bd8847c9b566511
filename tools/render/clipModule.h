// The boundary between vellmar-render and its clip encoder, which is a module of its own
// (vellmar-clip-encoder.so) loaded only when a clip is asked for: FFmpeg's libraries pull in well
// over a hundred others, whose start-up code then runs in every render, PNG-only ones included.
// Plain C functions, so that nothing but names and plain types crosses the boundary.
#pragma once

#include <cstdint>

namespace vellmar {

struct ClipWriterHandle; // a ClipWriter, opaque on the program's side

// The functions the module exports, each under its name below; they mirror ClipWriter.
using ClipCreate = ClipWriterHandle* (*)();
using ClipDestroy = void (*)(ClipWriterHandle*);
using ClipStart = bool (*)(ClipWriterHandle*, const char* destination, int width, int height, int framesPerSecond,
                           bool threaded);
using ClipAcquire = std::uint8_t* (*)(ClipWriterHandle*);
using ClipSubmit = void (*)(ClipWriterHandle*);
using ClipFinish = bool (*)(ClipWriterHandle*);
using ClipAbandon = void (*)(ClipWriterHandle*);
// The text stays valid until the next call on the same writer.
using ClipFailure = const char* (*)(ClipWriterHandle*);
using ClipEncoderName = const char* (*)(ClipWriterHandle*);

inline constexpr const char* clipModuleFile = "vellmar-clip-encoder.so";

} // namespace vellmar
