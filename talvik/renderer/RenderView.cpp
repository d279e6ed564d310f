#include "renderer/RenderView.h"

namespace talvik2d {

const RenderView* RenderView::s_visiting = nullptr;
uint64_t RenderView::s_viewProjectionStamp = 0;
// From 1: a cache's 0 is "never taken".
uint64_t RenderView::s_sceneEpoch = 1;

} // namespace talvik2d
