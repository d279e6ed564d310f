#pragma once

#include <string>

#include "runtime/EventCustom.h"

namespace talvik2d {
namespace extension {

class AssetsManagerEx;

// One step of an assets manager's check or update, sent under the manager's event name.
class EventAssetsManagerEx : public EventCustom {
public:
    enum class EventCode : int {
        LOCAL_MANIFEST_MISSING = 0,
        MANIFEST_DOWNLOAD_FAILED = 1,
        MANIFEST_PARSE_FAILED = 2,
        UPDATE_AVAILABLE = 3,
        NO_UPDATE_NEEDED = 4,
        PROGRESS = 5,
        ASSET_DOWNLOADED = 6,
        ASSET_DOWNLOAD_FAILED = 7,
        UPDATE_COMPLETED = 8,
        UPDATE_FAILED = 9,
        UNZIP_FAILED = 10,
    };

    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, EventCode code, float percent = 0,
                         float percentByFile = 0, const std::string& assetId = "", const std::string& message = "",
                         int curleCode = 0, int curlmCode = 0);

    EventCode getEventCode() const { return _code; }
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
    const std::string& getMessage() const { return _message; }
    const std::string& getAssetId() const { return _assetId; }
    int getCURLECode() const { return _curleCode; }
    int getCURLMCode() const { return _curlmCode; }
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }

private:
    EventCode _code;
    AssetsManagerEx* _manager;
    std::string _message;
    std::string _assetId;
    int _curleCode;
    int _curlmCode;
    float _percent;
    float _percentByFile;
};

} // namespace extension
} // namespace talvik2d
