#include "editor-support/scene-editor/widget-readers/PageViewReader.h"

#include <tinyxml2.h>

#include "WidgetTables_generated.h"
#include "widgets/PageView.h"

namespace talvikstudio {

using namespace talvik2d;
using namespace talvik2d::sceneexport;

void PageViewReader::applyJsonProperties(ui::Widget* widget, const JsonValue& options) {
    LayoutReader::applyJsonProperties(widget, options);
}

void PageViewReader::applyBinaryJsonProperties(ui::Widget* widget, BinaryJsonLoader* loader,
                                               const BinaryJsonNode* options) {
    LayoutReader::applyBinaryJsonProperties(widget, loader, options);
}

flatbuffers::Offset<flatbuffers::Table> PageViewReader::buildOptions(const tinyxml2::XMLElement* element,
                                                                     flatbuffers::FlatBufferBuilder* builder) {
    return buildPanelTable<PageViewOptionsBuilder>(element, builder);
}

void PageViewReader::applyOptions(Node* node, const flatbuffers::Table* table) {
    if (!dynamic_cast<ui::PageView*>(node)) return;
    // The page view's table is the panel's, field for field.
    LayoutReader::applyOptions(node, table);
}

Node* PageViewReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ui::PageView* pages = ui::PageView::create();
    if (pages) applyOptions(pages, options);
    return pages;
}

bool PageViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyTableAs<PageViewOptions>(verifier, options);
}

} // namespace talvikstudio
