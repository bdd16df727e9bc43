#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace nolk::platform
{

// A typeface that draws every character its own face lacks with the face fontconfig picks for
// that character (the system's fallback order for the face's family and style), so that text in
// scripts the UI font does not cover, such as CJK names and emoji, is drawn instead of empty
// boxes. The framework's FreeType faces answer a missing character with their box glyph and never
// ask for a fallback, and draw outlines only: a face of colour bitmaps is passed over. A
// character no face draws shows as the replacement character, once; one that is invisible by
// nature (a joiner, a variation selector) takes no room. Glyph numbers are the characters
// themselves, as in the framework's faces; which face owns one is decided by the primary face's
// character set. Safe to use from any thread.
class FontconfigFallbackTypeface final : public juce::Typeface
{
public:
    // The primary face wrapped, or the primary itself when fontconfig does not know it.
    static juce::Typeface::Ptr wrap(juce::Typeface::Ptr primary);
    ~FontconfigFallbackTypeface() override;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth(const juce::String& text) override;
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph(int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                          float fontHeight) override;

private:
    struct Fontconfig;
    // How a character is drawn: as `character` (itself or the replacement character) by `face`,
    // or, without a face, not at all and taking no room.
    struct Drawing
    {
        juce::Typeface* face;
        juce::juce_wchar character;
    };

    FontconfigFallbackTypeface(juce::Typeface::Ptr primary, std::unique_ptr<Fontconfig> fontconfig);
    Drawing drawingOf(juce::juce_wchar character);
    // The face that has the character: the primary, a fallback, or none.
    juce::Typeface* faceWith(juce::juce_wchar character);
    // Calls visit(face, text) for each run of characters drawn by one face, with the characters
    // as drawn; a run without a face is visited with nullptr and the characters as they are.
    template <typename Visit>
    void forEachRun(const juce::String& text, Visit&& visit);

    juce::Typeface::Ptr primary;
    std::unique_ptr<Fontconfig> fontconfig;
    std::mutex lock;
    std::map<juce::juce_wchar, juce::Typeface::Ptr> fallbackFaces;
};

} // namespace nolk::platform
