// The one source of the targets that own the precompiled JUCE headers; it adds nothing.
