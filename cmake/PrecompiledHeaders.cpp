// The precompiled header sets are made while compiling this empty source (see
// PrecompiledHeaders.cmake); the targets it belongs to are never run or linked into anything.
