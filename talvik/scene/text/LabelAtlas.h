#pragma once

#include <string>

#include "scene/graph/AtlasNode.h"

namespace talvik2d {

// The older char-map text node: one quad per byte of its text, on one line.
class LabelAtlas : public AtlasNode {
public:
    static LabelAtlas* create();
    static LabelAtlas* create(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                              int startCharMap);
    static LabelAtlas* create(const std::string& string, const std::string& fntFile);

    bool initWithString(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    bool initWithString(const std::string& string, const std::string& fntFile);

    virtual void setString(const std::string& label);
    virtual const std::string& getString() const { return _string; }

    void updateAtlasValues() override;
    std::string getDescription() const override;

protected:
    void updateColor() override;

    std::string _string;
    int _mapStartChar = 0;
};

} // namespace talvik2d
