/*
 * Feeds scripted pointer input through a Runtime frame by frame and checks which objects the event
 * system notifies, and in what order. A test builds a small scene on the fixture's canvas, queues
 * a press, moves and a release on the ScriptedPointer, then calls Play to turn that script into
 * frames. Results come back through click counters, direct Raycast queries, or one log shared by
 * the recorder components, so a single comparison covers callback order across several objects.
 * Coordinates are screen pixels with y growing upward, on a 1080 x 1920 layout.
 */
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Writes every pointer callback it gets into a shared log, with its object's name.
struct Recorder : Component,
                  IPointerDownHandler,
                  IPointerUpHandler,
                  IPointerClickHandler,
                  IBeginDragHandler,
                  IDragHandler,
                  IEndDragHandler {
    // Borrowed from the fixture and dereferenced unchecked by Note, so it must be set before the
    // first callback; Record does that.
    std::vector<std::string>* Log = nullptr;
    void Note(const char* what) { Log->push_back(GetGameObject().Name() + ":" + what); }
    void OnPointerDown(const PointerEventData&) override { Note("down"); }
    void OnPointerUp(const PointerEventData&) override { Note("up"); }
    void OnPointerClick(const PointerEventData&) override { Note("click"); }
    void OnBeginDrag(const PointerEventData& e) override {
        Note("begin");
        PressAtBegin = e.PressPosition;
    }
    void OnDrag(const PointerEventData& e) override {
        Note("drag");
        // Overwritten by each drag callback, so after a run it holds the delta of the last one.
        LastDelta = e.Delta;
    }
    void OnEndDrag(const PointerEventData&) override { Note("end"); }
    Vector2 PressAtBegin{0.0f}, LastDelta{0.0f};
};

// Presses only: no drag handler, so a drag starting on its object goes to a parent's.
struct PressRecorder : Component, IPointerDownHandler, IPointerUpHandler {
    std::vector<std::string>* Log = nullptr;
    void OnPointerDown(const PointerEventData&) override { Log->push_back(GetGameObject().Name() + ":down"); }
    void OnPointerUp(const PointerEventData&) override { Log->push_back(GetGameObject().Name() + ":up"); }
};

class EventSystemTest : public testing::Test {
protected:
    Runtime _runtime;
    InputSystem _input;
    // The comma expression registers the input system first, then yields the runtime as the
    // constructor argument. Members initialise in declaration order, so _runtime and _input must
    // stay above this line.
    EventSystem _events{(_runtime.AddSystem(_input), _runtime)};
    ScriptedPointer _pointer;
    Canvas& _canvas = CreateCanvas("Canvas");
    std::vector<std::string> _log;

    // Both anchors sit at the parent's centre, so position offsets the image's centre from there:
    // {150, 0} with a width of 100 on the canvas spans x 640 to 740.
    Image& MakeImage(const char* name, Transform& parent, Vector2 position, Vector2 size) {
        RectTransform& rect = CreateElement(name, parent, Vector2(0.5f), Vector2(0.5f), position, size);
        return rect.GetGameObject().AddComponent<Image>();
    }
    Recorder& Record(GameObject& object) {
        auto& recorder = object.AddComponent<Recorder>();
        recorder.Log = &_log;
        return recorder;
    }
    // Runs one frame per scripted step, then one more once the script reports that it has run out.
    void Play() {
        while (_pointer.QueueNextFrame()) _runtime.Frame(1.0f / 60.0f);
        _runtime.Frame(1.0f / 60.0f);
    }
};

}  // namespace

TEST_F(EventSystemTest, AButtonClicksWhenPressedAndReleasedOnIt) {
    Image& image = MakeImage("Claim", _canvas.GetTransform(), {0, -600}, {480, 160});  // screen (300..780, 280..440)
    Button& button = image.GetGameObject().AddComponent<Button>();
    int clicks = 0;
    Subscription listener = button.AddListener([&clicks] { ++clicks; });

    struct Case {
        const char* name;
        Vector2 press, release;
        bool interactable;
        int clicks;
    };
    // The first release is about 22 px from its press, past the drag threshold, yet still counts
    // as a click because this scene has no drag handler to take the press over. {540, 900} is off
    // the button, whose top edge is at y 440.
    const Case cases[] = {
        {"press and release on it", {540, 360}, {560, 370}, true, 1},
        {"released off it", {540, 360}, {540, 900}, true, 0},
        {"pressed off it, released on it", {540, 900}, {540, 360}, true, 0},
        {"not interactable", {540, 360}, {540, 360}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        button.SetInteractable(c.interactable);
        _pointer.Reset();
        _pointer.Press(c.press).MoveTo(c.release, 3).Release();
        Play();
        EXPECT_EQ(clicks, c.clicks);
    }
    // The last case left the button non-interactable.
    button.SetInteractable(true);
    clicks = 0;
    // Bypasses the script to put both events in one frame; comparing only the pointer state at
    // frame ends would see no change and miss this tap.
    Input::QueuePointerDown({540, 360});  // down and up inside one frame
    Input::QueuePointerUp({540, 360});
    _runtime.Frame(1.0f / 60.0f);
    EXPECT_EQ(clicks, 1);

    // The counter is not zeroed after this, so the 1 expected below is still the tap above.
    listener.Reset();
    _pointer.Reset();
    _pointer.Press({540, 360}).Release();
    Play();
    EXPECT_EQ(clicks, 1);  // the dropped listener is gone
}

// Topmost canvas by sorting order, then hierarchy order; children over parents; inactive
// objects, disabled images and non-raycast images let the pointer through.
TEST_F(EventSystemTest, RaycastFindsTheTopmostLiveTarget) {
    Canvas& over = CreateCanvas("Over", 5);
    Canvas& sameOrder = CreateCanvas("SameOrderLater", 0);
    Image& back = MakeImage("Back", _canvas.GetTransform(), {0, 0}, {400, 400});
    Image& child = MakeImage("Child", back.GetTransform(), {0, 0}, {100, 100});
    Image& later = MakeImage("Later", sameOrder.GetTransform(), {150, 0}, {100, 100});
    Image& top = MakeImage("Top", over.GetTransform(), {-150, 0}, {100, 100});
    // Back spans x 340 to 740 and so lies under the first three points; each of those also hits
    // one other image, which has to win. The last point is below Back's lower edge at y 760.
    const Vector2 centre{540, 960}, right{690, 960}, left{390, 960}, empty{540, 200};

    EXPECT_EQ(_events.Raycast(centre), &child.GetGameObject());
    EXPECT_EQ(_events.Raycast(right), &later.GetGameObject());
    EXPECT_EQ(_events.Raycast(left), &top.GetGameObject());
    EXPECT_EQ(_events.Raycast(empty), nullptr);
    EXPECT_TRUE(Input::IsOverUi(centre));
    EXPECT_FALSE(Input::IsOverUi(empty));

    over.SetSortingOrder(-1);  // now below the first canvas, whose back image covers the point
    EXPECT_EQ(_events.Raycast(left), &back.GetGameObject());

    child.SetRaycastTarget(false);
    EXPECT_EQ(_events.Raycast(centre), &back.GetGameObject());
    // Restored so that the next check depends on the disabled image alone.
    child.SetRaycastTarget(true);
    child.SetEnabled(false);
    EXPECT_EQ(_events.Raycast(centre), &back.GetGameObject());
    back.GetGameObject().SetActive(false);  // takes its child with it
    EXPECT_EQ(_events.Raycast(centre), nullptr);
    later.GetGameObject().SetActive(false);
    EXPECT_EQ(_events.Raycast(right), nullptr);
    // Back is inactive by now, so Top can be hit again although its canvas still sorts below the
    // first one.
    top.SetAlpha(0.0f);  // invisible still catches
    EXPECT_EQ(_events.Raycast(left), &top.GetGameObject());
    sameOrder.SetEnabled(false);
    over.GetGameObject().SetActive(false);
    EXPECT_FALSE(Input::IsOverUi(left));
}

TEST_F(EventSystemTest, DragsBeginPastTheThresholdAndEndAfterThePointerUp) {
    Image& catcher = MakeImage("Catcher", _canvas.GetTransform(), {0, 0}, {1080, 1920});
    Recorder& recorder = Record(catcher.GetGameObject());

    _pointer.Press({500, 500}).MoveTo({505, 500}, 1).Release();  // under the 10 px threshold
    Play();
    EXPECT_EQ(_log, (std::vector<std::string>{"Catcher:down", "Catcher:up", "Catcher:click"}));

    _log.clear();
    _pointer.Reset();
    // The move to 505 stays under the threshold. The move to 530 is 30 px from the press and gives
    // both begin and the first drag; 560 gives the second. The catcher handles the press and the
    // drag itself, so it keeps its click.
    _pointer.Press({500, 500}).MoveTo({505, 500}, 1).MoveTo({530, 500}, 1).MoveTo({560, 510}, 1).Release();
    Play();
    EXPECT_EQ(_log, (std::vector<std::string>{"Catcher:down", "Catcher:begin", "Catcher:drag", "Catcher:drag",
                                              "Catcher:up", "Catcher:click", "Catcher:end"}));
    EXPECT_EQ(recorder.PressAtBegin, Vector2(500, 500));
    // Measured from the previous move at {530, 500}; measured from the press it would be {60, 10}.
    EXPECT_EQ(recorder.LastDelta, Vector2(30, 10));
}

// A press on a button inside a drag catcher: dragging hands the press to the catcher, so the
// button is released without a click.
TEST_F(EventSystemTest, ADragFromAButtonGoesToTheDragHandlerAboveIt) {
    Image& catcher = MakeImage("Catcher", _canvas.GetTransform(), {0, 0}, {1080, 1920});
    Record(catcher.GetGameObject());
    Image& image = MakeImage("Button", catcher.GetTransform(), {0, 0}, {300, 120});
    Button& button = image.GetGameObject().AddComponent<Button>();
    int clicks = 0;
    Subscription listener = button.AddListener([&clicks] { ++clicks; });
    image.GetGameObject().AddComponent<PressRecorder>().Log = &_log;

    // The pointer returns to the press point before the release, so the missing click can only
    // come from the drag having taken the press, not from letting go elsewhere.
    _pointer.Press({540, 960}).MoveTo({640, 960}, 2).MoveTo({540, 960}, 2).Release();
    Play();
    EXPECT_EQ(clicks, 0);
    // Button:up arrives as the drag begins, not at the release. The four drags match the four move
    // steps, and the catcher gets no down, up or click since it was never pressed.
    EXPECT_EQ(_log, (std::vector<std::string>{"Button:down", "Catcher:begin", "Button:up", "Catcher:drag",
                                              "Catcher:drag", "Catcher:drag", "Catcher:drag", "Catcher:end"}));
    EXPECT_EQ(image.StateTint(), Color::White());  // no longer shown pressed
}
