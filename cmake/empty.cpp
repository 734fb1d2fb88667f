// The source that the tests' precompiled header (cmake/tests.cmake) is made beside.
