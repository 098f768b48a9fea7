// The owner of a test folder's precompiled header (cmake/Tarnwick.cmake) needs one source.
