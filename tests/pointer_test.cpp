// The mouse and finger rules as changes of the program state: the fields each sequence of events
// leaves, and finite values in a window of size zero.
#include "frame/pointer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

using vellmar::FrameState;

// ---- Mouse rules --------------------------------------------------------------------------

struct Event {
    enum Kind { button, move, passive } kind;
    int x = 0; // the button for a button event
    int y = 0;
};

// The rule gets no pressed or released flag, so the table below writes a release as a second press
// of the same button, whose number travels in x.
Event press(int button) { return {Event::button, button}; }
Event moveTo(int x, int y) { return {Event::move, x, y}; }
Event passiveMove() { return {Event::passive}; }

void apply(FrameState& state, const Event& event)
{
    // There is no default branch: a kind added to the enum needs a case here, or its events would
    // change nothing.
    switch (event.kind) {
    case Event::button: vellmar::applyMouseButton(state, event.x); break;
    case Event::move: vellmar::applyMotion(state, event.x, event.y); break;
    case Event::passive: vellmar::applyPassiveMotion(state); break;
    }
}

// The pointer fields, before (from a few fixed settings) and after a sequence of events.
struct Pointer {
    int mouseButton;
    int leftDrag;
    // A left drag sets the poke to minus x over the window's width and y over its height: in 800
    // by 600, the position 200,150 gives -0.25 and 0.25.
    float pokeX;
    float pokeY;
    // The direction of the spin: -1 when a right drag's x falls below the stored one, 1 when it
    // rises above it, unchanged when equal, and 0 after passive motion.
    float rotationStep;
    // The x the next right drag is compared with. Left drags and passive motion leave it as it is,
    // so it outlives the drag that set it.
    int lastMouseX;
};

constexpr int middleButton = 1;

TEST(PointerRules, EventSequencesChangeTheState)
{
    struct Case {
        const char* what;
        Pointer before;
        std::vector<Event> events;
        Pointer after;
    };
    const Pointer still = {-1, 0, 0.0f, 0.0f, 0.0f, 0};
    // A row may start in the middle of a drag, so that one rule shows at a time. Traced for the
    // previous drag's x: moving to 300 stores 300, passive motion clears button and step but keeps
    // 300, and the next right motion to 200 is below it, giving -1.
    const Case cases[] = {
        {"right drag to the left", {2, 0, 0.0f, 0.0f, 0.0f, 100}, {moveTo(50, 7)}, {2, 0, 0.0f, 0.0f, -1.0f, 50}},
        {"right drag to the right", {2, 0, 0.0f, 0.0f, 0.0f, 100}, {moveTo(150, 7)}, {2, 0, 0.0f, 0.0f, 1.0f, 150}},
        {"right drag turning back", {2, 0, 0.0f, 0.0f, 0.0f, 100}, {moveTo(150, 7), moveTo(140, 7)},
         {2, 0, 0.0f, 0.0f, -1.0f, 140}},
        {"equal x keeps the step", {2, 0, 0.0f, 0.0f, -1.0f, 100}, {moveTo(100, 300)}, {2, 0, 0.0f, 0.0f, -1.0f, 100}},
        {"vertical movement keeps the step", {2, 0, 0.0f, 0.0f, 0.0f, 100}, {moveTo(120, 0), moveTo(120, 50), moveTo(120, 500)},
         {2, 0, 0.0f, 0.0f, 1.0f, 120}},
        {"first right drag at start compares with 0", still, {press(2), moveTo(0, 40)}, {2, 0, 0.0f, 0.0f, 0.0f, 0}},
        {"first right drag compares with the previous drag's x", {2, 0, 0.0f, 0.0f, 1.0f, 0},
         {moveTo(300, 0), passiveMove(), press(2), moveTo(200, 0)}, {2, 0, 0.0f, 0.0f, -1.0f, 200}},
        {"right drag ends a left drag and keeps the poke", {0, 1, -0.5f, 0.25f, 0.0f, 10},
         {press(2), moveTo(20, 0)}, {2, 0, -0.5f, 0.25f, 1.0f, 20}},
        {"left drag", still, {press(0), moveTo(200, 150)}, {0, 1, -0.25f, 0.25f, 0.0f, 0}},
        {"left drag leaves the spin alone", {2, 0, 0.0f, 0.0f, -1.0f, 77}, {press(0), moveTo(400, 600)},
         {0, 1, -0.5f, 1.0f, -1.0f, 77}},
        {"left release keeps the drag", still, {press(0), moveTo(200, 150), press(0)}, {0, 1, -0.25f, 0.25f, 0.0f, 0}},
        {"middle button ends the left drag", still, {press(0), moveTo(200, 150), press(middleButton), moveTo(0, 0)},
         {middleButton, 0, -0.25f, 0.25f, 0.0f, 0}},
        {"unknown button ends the left drag", {7, 1, -0.1f, 0.1f, 0.0f, 0}, {moveTo(3, 3)}, {7, 0, -0.1f, 0.1f, 0.0f, 0}},
        {"passive motion ends every drag", {2, 1, -0.5f, 0.5f, 1.0f, 33}, {passiveMove()}, {-1, 0, -0.5f, 0.5f, 0.0f, 33}},
        {"right press and release during a left drag make a spin",
         still, {press(0), moveTo(200, 150), press(2), press(2), moveTo(250, 150)}, {2, 0, -0.25f, 0.25f, 1.0f, 250}},
        {"motion with no button reported ends the left drag", {-1, 1, -0.25f, 0.25f, 0.0f, 0}, {moveTo(9, 9)},
         {-1, 0, -0.25f, 0.25f, 0.0f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameState state;
        state.windowWidth = 800;
        state.windowHeight = 600;
        state.mouseButton = c.before.mouseButton;
        state.leftDrag = c.before.leftDrag;
        state.pokeX = c.before.pokeX;
        state.pokeY = c.before.pokeY;
        state.rotationStep = c.before.rotationStep;
        state.lastMouseX = c.before.lastMouseX;
        for (const Event& event : c.events)
            apply(state, event);
        EXPECT_EQ(state.mouseButton, c.after.mouseButton);
        EXPECT_EQ(state.leftDrag, c.after.leftDrag);
        // The pokes are quotients and are compared with a tolerance of a few units in the last
        // place; the step is exactly -1, 0 or 1, so it is compared exactly below.
        EXPECT_FLOAT_EQ(state.pokeX, c.after.pokeX);
        EXPECT_FLOAT_EQ(state.pokeY, c.after.pokeY);
        EXPECT_EQ(state.rotationStep, c.after.rotationStep);
        EXPECT_EQ(state.lastMouseX, c.after.lastMouseX);
        EXPECT_EQ(state.rotationAngle, 0.0f); // only the idle handler and the reset change the angle
    }
}

TEST(PointerRules, LeftDragInAWindowOfSizeZeroStaysFinite)
{
    // Both sides zero, then each side alone, since width and height are separate divisors.
    for (const std::array<int, 2> size : {std::array{0, 0}, std::array{0, 600}, std::array{800, 0}}) {
        // Position 0 divided by size 0 would give NaN and a position above 0 infinity; both would
        // fail the isfinite checks.
        for (const std::array<int, 2> at : {std::array{0, 0}, std::array{5, 7}}) {
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " at " << at[0] << "," << at[1]);
            FrameState state;
            state.windowWidth = size[0];
            state.windowHeight = size[1];
            vellmar::applyMouseButton(state, vellmar::leftButton);
            vellmar::applyMotion(state, at[0], at[1]);
            // Shows that the drag took place, so the finite pokes don't come from a motion that
            // was ignored.
            EXPECT_EQ(state.leftDrag, 1);
            EXPECT_TRUE(std::isfinite(state.pokeX));
            EXPECT_TRUE(std::isfinite(state.pokeY));
        }
    }
}

// ---- Fingers ------------------------------------------------------------------------------

TEST(PointerRules, FingersTakeTheLeftDragsPositionsAndAtMostTenCount)
{
    using vellmar::FingerPosition;
    // Twelve positions, two more than can be kept, because the largest case passes a count of 12
    // and the array must hold that many.
    std::vector<FingerPosition> positions;
    for (int i = 0; i < 12; ++i)
        positions.push_back({80 * i, 50 * i});
    struct Case {
        int count;
        int kept;
    };
    // The limit of ten from both sides, and a negative count, which is taken as no fingers.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{10, 10}, Case{12, 10}, Case{-1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.count << " fingers");
        FrameState state;
        state.windowWidth = 800;
        state.windowHeight = 600;
        state.fingerCount = 3; // from an earlier touch: the new list replaces it
        vellmar::applyFingers(state, positions.data(), c.count);
        // Must stop here on a mismatch: the loop below would otherwise compare entries that were
        // not filled.
        ASSERT_EQ(state.fingerCount, c.kept);
        for (int i = 0; i < c.kept; ++i) {
            // A fresh state for each finger gives the poke a left drag makes at that place, and
            // the comparison below asks for exactly the same floats.
            FrameState dragged;
            dragged.windowWidth = 800;
            dragged.windowHeight = 600;
            vellmar::applyMouseButton(dragged, vellmar::leftButton);
            vellmar::applyMotion(dragged, positions[i].x, positions[i].y);
            EXPECT_EQ(state.fingers[i].pokeX, dragged.pokeX) << "finger " << i;
            EXPECT_EQ(state.fingers[i].pokeY, dragged.pokeY) << "finger " << i;
        }
        EXPECT_EQ(state.leftDrag, 0) << "fingers leave the mouse's drag alone";
        EXPECT_EQ(state.mouseButton, -1);
    }
}

} // namespace
