#include "platform/FontconfigFallbackTypeface.h"

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>

#include <map>
#include <mutex>

namespace nolk::platform
{

// The primary face's character set and the fallback order fontconfig gives for its pattern.
struct FontconfigFallbackTypeface::Fontconfig
{
    ~Fontconfig()
    {
        if (sorted != nullptr)
            FcFontSetDestroy(sorted);
        if (primaryCharacters != nullptr)
            FcCharSetDestroy(primaryCharacters);
    }

    bool covers(juce::juce_wchar character) const
    {
        return FcCharSetHasChar(primaryCharacters, static_cast<FcChar32>(character)) != FcFalse;
    }

    // The first face of the fallback order that has the character as an outline, or none: the
    // framework draws outlines only, so a face of bitmaps (colour emoji) would draw nothing.
    juce::Typeface::Ptr fallbackFor(juce::juce_wchar character) const
    {
        for (int index = 0; sorted != nullptr && index < sorted->nfont; ++index)
        {
            const auto* font = sorted->fonts[index];
            FcCharSet* characters = nullptr;
            FcBool outline = FcFalse;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch
                || FcCharSetHasChar(characters, static_cast<FcChar32>(character)) == FcFalse
                || FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || outline == FcFalse)
                continue;
            if (auto face = typefaceOf(font))
                return face;
        }
        return nullptr;
    }

    FcCharSet* primaryCharacters = nullptr;
    FcFontSet* sorted = nullptr;

private:
    // The framework's face of a fontconfig font: by family name when the framework knows the
    // family (it lists .ttf and .otf files only), else read from the font's file, which is
    // then shared by every wrapped face.
    static juce::Typeface::Ptr typefaceOf(const FcPattern* font)
    {
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        const auto styleName = FcPatternGetString(font, FC_STYLE, 0, &style) == FcResultMatch
                                   ? juce::String::fromUTF8(reinterpret_cast<const char*>(style))
                                   : juce::String();
        // A family may go by several names (one per language); the framework knows one at most.
        for (int name = 0; FcPatternGetString(font, FC_FAMILY, name, &family) == FcResultMatch; ++name)
        {
            const auto familyName = juce::String::fromUTF8(reinterpret_cast<const char*>(family));
            if (!juce::Font::findAllTypefaceStyles(familyName).isEmpty())
                return juce::Font::getDefaultTypefaceForFont(juce::Font(familyName, styleName, 10.0f));
        }
        FcChar8* path = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch)
            return nullptr;
        return typefaceFromFile(juce::File(juce::String::fromUTF8(reinterpret_cast<const char*>(path))));
    }

    static juce::Typeface::Ptr typefaceFromFile(const juce::File& file)
    {
        // Font files of the system's own font folders: read once each, whatever their size.
        static std::mutex filesLock;
        static std::map<juce::String, juce::Typeface::Ptr> files;
        const std::lock_guard<std::mutex> guard(filesLock);
        auto found = files.find(file.getFullPathName());
        if (found == files.end())
        {
            juce::MemoryBlock data;
            juce::Typeface::Ptr face;
            if (file.existsAsFile() && file.loadFileAsData(data) && data.getSize() > 0)
                face = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
            found = files.emplace(file.getFullPathName(), face).first;
        }
        return found->second;
    }
};

namespace
{
// The pattern of a face by family and style, with the configuration's substitutions applied.
FcPattern* fontconfigPatternFor(const juce::String& family, const juce::String& style)
{
    auto* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toRawUTF8()));
    if (style.isNotEmpty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.toRawUTF8()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}
} // namespace

juce::Typeface::Ptr FontconfigFallbackTypeface::wrap(juce::Typeface::Ptr primary)
{
    if (primary == nullptr || FcInit() == FcFalse)
        return primary;
    auto* pattern = fontconfigPatternFor(primary->getName(), primary->getStyle());
    FcResult result = FcResultNoMatch;
    auto* match = FcFontMatch(nullptr, pattern, &result);
    auto fontconfig = std::make_unique<Fontconfig>();
    FcChar8* family = nullptr;
    FcCharSet* characters = nullptr;
    // Only a face that fontconfig itself matched tells which characters the primary has.
    const bool known = match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch
                       && primary->getName().equalsIgnoreCase(juce::String::fromUTF8(reinterpret_cast<const char*>(family)))
                       && FcPatternGetCharSet(match, FC_CHARSET, 0, &characters) == FcResultMatch;
    if (known)
    {
        fontconfig->primaryCharacters = FcCharSetCopy(characters);
        // Untrimmed: a face that only repeats what an earlier one covers is what draws a
        // character when that earlier one is a face of bitmaps.
        fontconfig->sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    }
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (!known)
        return primary;
    return new FontconfigFallbackTypeface(std::move(primary), std::move(fontconfig));
}

FontconfigFallbackTypeface::FontconfigFallbackTypeface(juce::Typeface::Ptr primaryFace,
                                                       std::unique_ptr<Fontconfig> fontconfigToUse)
    : juce::Typeface(primaryFace->getName(), primaryFace->getStyle()), primary(std::move(primaryFace)),
      fontconfig(std::move(fontconfigToUse))
{
}

FontconfigFallbackTypeface::~FontconfigFallbackTypeface() = default;

juce::Typeface* FontconfigFallbackTypeface::faceWith(juce::juce_wchar character)
{
    if (fontconfig->covers(character))
        return primary.get();
    const std::lock_guard<std::mutex> guard(lock);
    auto found = fallbackFaces.find(character);
    if (found == fallbackFaces.end())
        found = fallbackFaces.emplace(character, fontconfig->fallbackFor(character)).first;
    return found->second.get();
}

FontconfigFallbackTypeface::Drawing FontconfigFallbackTypeface::drawingOf(juce::juce_wchar character)
{
    constexpr juce::juce_wchar replacement = 0xFFFD;
    if (auto* face = faceWith(character))
        return { face, character };
    // Blanks and line ends are never drawn: the primary keeps its widths for them.
    if (juce::CharacterFunctions::isWhitespace(character))
        return { primary.get(), character };
    if (u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0)
        return { nullptr, character };
    if (auto* face = faceWith(replacement))
        return { face, replacement };
    return { primary.get(), character };
}

template <typename Visit>
void FontconfigFallbackTypeface::forEachRun(const juce::String& text, Visit&& visit)
{
    auto position = text.getCharPointer();
    while (!position.isEmpty())
    {
        auto drawing = drawingOf(position.getAndAdvance());
        auto* const face = drawing.face;
        juce::String run;
        run += drawing.character;
        while (!position.isEmpty() && (drawing = drawingOf(*position)).face == face)
        {
            run += drawing.character;
            ++position;
        }
        visit(face, run);
    }
}

float FontconfigFallbackTypeface::getAscent() const
{
    return primary->getAscent();
}

float FontconfigFallbackTypeface::getDescent() const
{
    return primary->getDescent();
}

float FontconfigFallbackTypeface::getHeightToPointsFactor() const
{
    return primary->getHeightToPointsFactor();
}

float FontconfigFallbackTypeface::getStringWidth(const juce::String& text)
{
    float width = 0.0f;
    forEachRun(text, [&width](juce::Typeface* face, const juce::String& run) {
        if (face != nullptr)
            width += face->getStringWidth(run);
    });
    return width;
}

void FontconfigFallbackTypeface::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                                                   juce::Array<float>& xOffsets)
{
    xOffsets.add(0.0f);
    float x = 0.0f;
    forEachRun(text, [&](juce::Typeface* face, const juce::String& run) {
        if (face == nullptr)
        {
            // One glyph of no width each, so that glyphs and characters still pair up.
            for (auto character = run.getCharPointer(); !character.isEmpty();)
            {
                glyphs.add(static_cast<int>(character.getAndAdvance()));
                xOffsets.add(x);
            }
            return;
        }
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        face->getGlyphPositions(run, runGlyphs, runOffsets);
        glyphs.addArray(runGlyphs);
        for (int index = 1; index < runOffsets.size(); ++index)
            xOffsets.add(x + runOffsets[index]);
        x += runOffsets.getLast();
    });
}

bool FontconfigFallbackTypeface::getOutlineForGlyph(int glyphNumber, juce::Path& path)
{
    // Glyph numbers come from getGlyphPositions: a replaced character arrives as the replacement.
    const auto drawing = drawingOf(static_cast<juce::juce_wchar>(glyphNumber));
    if (drawing.face == nullptr)
    {
        path.clear();
        return true;
    }
    return drawing.face->getOutlineForGlyph(glyphNumber, path);
}

juce::EdgeTable* FontconfigFallbackTypeface::getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                                                  float fontHeight)
{
    const auto drawing = drawingOf(static_cast<juce::juce_wchar>(glyphNumber));
    return drawing.face != nullptr ? drawing.face->getEdgeTableForGlyph(glyphNumber, transform, fontHeight) : nullptr;
}

} // namespace nolk::platform
