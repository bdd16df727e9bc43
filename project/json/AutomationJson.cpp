/*
 * Converts automation lanes and their points to JSON and back. Writing keeps lanes and points in
 * their stored order; reading builds each lane from the fields it can use and hands it to setLane,
 * whose rules then decide.
 */
#include "project/json/AutomationJson.h"

#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"

namespace nolk::project
{
namespace
{
using domain::AutomationCurve;
using domain::AutomationLane;
using domain::AutomationPoint;

juce::var serializeLane(const AutomationLane& lane)
{
    juce::Array<juce::var> points;

    for (const auto& point : lane.points)
    {
        // A var shares its object by reference, so each point needs a new one; a reused object
        // would make all entries the same point.
        auto object = makeJsonObject();
        setJsonProperty(object, "beat", jsonDouble(point.beat));
        setJsonProperty(object, "value", jsonDouble(point.value));
        points.add(object);
    }

    auto object = makeJsonObject();
    setJsonProperty(object, "parameterId", jsonText(lane.parameterId));
    setJsonProperty(object, "enabled", jsonFlag(lane.enabled));
    setJsonProperty(object, "curve", jsonText(lane.curve == AutomationCurve::step ? "step" : "linear"));
    setJsonProperty(object, "points", juce::var(points));
    return object;
}

// A lane without "parameterId" still comes back, with an empty id; judging it is left to setLane.
AutomationLane deserializeLane(const juce::var& element)
{
    AutomationLane lane;
    lane.parameterId = readJsonText(jsonProperty(element, "parameterId"));

    // Only a real false disables a lane; anything else keeps it playing.
    const auto& enabled = jsonProperty(element, "enabled");
    // readJsonFlag would not do here, as it reads a missing value or 0 as false.
    lane.enabled = enabled.isBool() ? static_cast<bool>(enabled) : true;

    // Compared exactly, without trimming or lower-casing; any other word gives linear.
    lane.curve = readJsonWord(jsonProperty(element, "curve")) == "step" ? AutomationCurve::step : AutomationCurve::linear;

    const auto& points = jsonProperty(element, "points");

    // Elements that are not objects are skipped, but an object lacking a number still counts:
    // {"beat": 4} becomes a point at beat 4 with value 0.
    if (isJsonArray(points))
        for (const auto& point : *points.getArray())
            if (isJsonObject(point))
                lane.points.push_back(AutomationPoint { readJsonNumber(jsonProperty(point, "beat"), 0.0),
                                                        readJsonNumber(jsonProperty(point, "value"), 0.0) });

    return lane;
}
} // namespace

juce::var serializeAutomationState(const domain::AutomationState& automation)
{
    juce::Array<juce::var> lanes;

    for (const auto& lane : automation.lanes)
        lanes.add(serializeLane(lane));

    auto object = makeJsonObject();
    setJsonProperty(object, "lanes", juce::var(lanes));
    return object;
}

domain::AutomationState deserializeAutomationState(const juce::var& value)
{
    domain::AutomationState automation;
    // jsonProperty answers a void value for a non-object, so this lookup may come before the type
    // test.
    const auto& lanes = jsonProperty(value, "lanes");

    if (! isJsonObject(value) || ! isJsonArray(lanes))
        return automation;

    for (const auto& element : *lanes.getArray())
        if (isJsonObject(element))
            automation.setLane(deserializeLane(element));

    return automation;
}

} // namespace nolk::project
