// The translation unit that a precompiled header of the project is built with
// (CompilerSettings.cmake).
