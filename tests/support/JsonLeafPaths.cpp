/*
 * Finds the numbers and texts in a JSON tree, names their places and looks them up again. One
 * recursive walk records the paths, and a path leads back to its value as long as the tree keeps
 * its shape. Booleans and nulls are in neither list.
 */
#include "tests/support/JsonLeafPaths.h"

namespace nolk::test
{
namespace
{
void collectJsonLeaves(const juce::var& value, JsonPath& path, JsonLeaves& leaves)
{
    if (const auto* elements = value.getArray())
    {
        for (int index = 0; index < elements->size(); ++index)
        {
            // One shared path grows and shrinks with the depth of the walk; a leaf stores a copy,
            // so the later pop leaves it intact.
            path.push_back({ {}, index });
            collectJsonLeaves(elements->getReference(index), path, leaves);
            path.pop_back();
        }
    }
    else if (auto* object = value.getDynamicObject())
    {
        for (const auto& member : object->getProperties())
        {
            path.push_back({ member.name, -1 });
            collectJsonLeaves(member.value, path, leaves);
            path.pop_back();
        }
    }
    else if (value.isInt() || value.isInt64() || value.isDouble())
        leaves.numbers.push_back(path);
    else if (value.isString())
        leaves.texts.push_back(path);
}
} // namespace

std::string describeJsonPath(const JsonPath& path)
{
    std::string text;
    // An index of 0 or more marks an element, so steps groups, 0, name give "/groups[0]/name"; an
    // empty path gives an empty text.
    for (const auto& step : path)
        text += step.index >= 0 ? "[" + std::to_string(step.index) + "]" : "/" + step.key.toString().toStdString();
    return text;
}

JsonLeaves jsonLeavesOf(const juce::var& root)
{
    JsonLeaves leaves;
    JsonPath path;
    collectJsonLeaves(root, path, leaves);
    return leaves;
}

juce::var* jsonValueAt(juce::var& root, const JsonPath& path)
{
    // An empty path returns the root itself. The result points into the tree, so writing through
    // it changes the tree, and removing that value leaves it dangling.
    auto* value = &root;
    for (const auto& step : path)
    {
        if (step.index >= 0)
        {
            auto* elements = value->getArray();
            if (elements == nullptr || step.index >= elements->size())
                return nullptr;
            value = &elements->getReference(step.index);
        }
        else
        {
            auto* object = value->getDynamicObject();
            if (object == nullptr || ! object->hasProperty(step.key))
                return nullptr;
            value = object->getProperties().getVarPointer(step.key);
        }
    }
    return value;
}

} // namespace nolk::test
