#include "renderer/RenderView.h"

namespace talvik2d {

const RenderView* RenderView::s_visiting = nullptr;
uint64_t RenderView::s_viewProjectionStamp = 0;

} // namespace talvik2d
