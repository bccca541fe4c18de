#include "sdk/navigation/Models/PanelView.h"

#include <cassert>
#include <typeinfo>

#include "engine/assets/FieldBinder.h"

namespace CobaltNavigation::Models {

namespace {
// Through references: clang takes typeid of a dereferenced shared_ptr for an expression with side
// effects and warns, which fails a clang debug build.
[[maybe_unused]] bool SameDynamicType(const PanelParams& a, const PanelParams& b) { return typeid(a) == typeid(b); }
}  // namespace

void PanelView::Open(std::shared_ptr<PanelParams> p) {
    Initialize(std::move(p));
    InternalActivateContent();
}

void PanelView::OpenPanel(std::shared_ptr<PanelParams> p) {
    _panelParams = p;
    Open(std::move(p));
}

void PanelView::ClosePanel() {
    Close();
    OnClosed();
}

std::shared_ptr<PanelParams> PanelView::GetParameters() const {
    if (!_panelParams) return nullptr;
    std::shared_ptr<PanelParams> copy = _panelParams->CreateShallowCopy();
    assert(copy && SameDynamicType(*copy, *_panelParams) &&
           "a parameter class derived from PanelParams must override CreateShallowCopy to copy itself");
    return copy;
}

void PanelView::Bind(Engine::FieldBinder<PanelView>& b) {
    b.Type("PanelView");
    BindContent(b);
}

}  // namespace CobaltNavigation::Models
