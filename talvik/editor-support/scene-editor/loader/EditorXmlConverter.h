#pragma once

#include <memory>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace talvik2d {

// Turns the scene editor's XML project into the binary export in memory. Readers write their own
// options tables through it while it converts (its builder, its simulator flag and its list of sheets).
class EditorXmlConverter {
public:
    static EditorXmlConverter* getInstance();

    // The simulator form: resource words as the simulator reads them, nested projects' paths as written.
    // The builder holding the finished buffer, or null when the file could not be read or holds no project.
    flatbuffers::FlatBufferBuilder* convertFileForSimulator(const std::string& fileName);
    // The export form, as the editor writes ".zxb" files (nested projects name their ".zxb").
    flatbuffers::FlatBufferBuilder* convertFile(const std::string& fileName);
    // Either form from XML text already read.
    flatbuffers::FlatBufferBuilder* convertText(const std::string& text, bool forSimulator);
    void releaseBuilder();

    flatbuffers::Offset<flatbuffers::Table> convertNodeTree(const tinyxml2::XMLElement* element,
                                                            const std::string& typeWord);
    flatbuffers::Offset<flatbuffers::Table> convertNodeTreeForSimulator(const tinyxml2::XMLElement* element,
                                                                        const std::string& typeWord);

    static std::string getGUIClassName(const std::string& name);
    int getResourceType(const std::string& word) const;

    flatbuffers::FlatBufferBuilder* getBuilder() const { return _builder.get(); }
    bool isSimulator() const { return _simulatorFlag; }
    void setSimulator(bool simulator) { _simulatorFlag = simulator; }
    // Sheets named by sprite-frame references so far in this conversion; becomes the root's textures.
    void addTextureFile(const std::string& plist);
    const std::string& getVersion() const { return _version; }

private:
    EditorXmlConverter();

    flatbuffers::Offset<flatbuffers::Table> convertNode(const tinyxml2::XMLElement* element,
                                                        const std::string& typeWord, bool forSimulator);
    flatbuffers::Offset<flatbuffers::Table> convertNodeAction(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<flatbuffers::Table> convertTimeline(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<flatbuffers::Table> convertFrame(const std::string& property,
                                                         const tinyxml2::XMLElement* frame);
    flatbuffers::Offset<flatbuffers::Table> convertEasingData(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<flatbuffers::Table> convertAnimationInfo(const tinyxml2::XMLElement* element);
    flatbuffers::Offset<flatbuffers::Table> convertProjectNodeOptionsForSimulator(const tinyxml2::XMLElement* element);

    std::vector<flatbuffers::Offset<flatbuffers::String>> _textureFiles;
    std::vector<flatbuffers::Offset<flatbuffers::String>> _texturePngFiles;
    bool _simulatorFlag = false;
    std::unique_ptr<flatbuffers::FlatBufferBuilder> _builder;
    std::string _version;
};

} // namespace talvik2d
