// The precompiled headers of the tests are made while compiling this empty source (see
// TestPrecompiledHeaders.cmake); the program it belongs to is never run.
