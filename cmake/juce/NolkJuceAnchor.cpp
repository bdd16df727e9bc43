// Gives the JUCE library one source of its own; the modules are added by CMake.
