#include "device/LoadReport.h"

#include "device/FileUtils.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {
thread_local LoadReport* t_innermost = nullptr;
} // namespace

LoadReport::LoadReport(const char* loader) : _loader(loader), _outer(t_innermost) { t_innermost = this; }

LoadReport::~LoadReport() {
    t_innermost = _outer;
    if (!_outer && !_why.empty()) log("%s: %s", _reader.c_str(), _why.c_str());
}

LoadReport* LoadReport::lineOwner() {
    LoadReport* load = this;
    for (;;) {
        if (!load->_loader) return nullptr; // a file the load can do without
        if (!load->_outer) return load;
        load = load->_outer;
    }
}

void LoadReport::cannotLoad(const std::string& path, const std::string& why) {
    if (path.empty()) return; // no file named: nothing to name
    LoadReport* load = lineOwner();
    if (!load || load->_reported) return;
    load->_reported = true;
    const std::string reason = !why.empty() ? why : load->_why;
    load->_why.clear();
    if (reason.empty()) log("%s: cannot load %s", load->_loader, path.c_str());
    else log("%s: cannot load %s: %s", load->_loader, path.c_str(), reason.c_str());
}

void LoadReport::failed(const std::string& path, const std::string& why) {
    if (path.empty()) return;
    if (!FileUtils::getInstance()->isFileExist(path)) {
        cannotLoad(path);
        return;
    }
    LoadReport* load = lineOwner();
    if (load && (!why.empty() || !load->_why.empty())) cannotLoad(path, why);
}

bool LoadReport::explain(const char* reader, const std::string& why) {
    if (!t_innermost) return false;
    LoadReport* load = t_innermost->lineOwner();
    if (!load) return false;
    if (load->_why.empty() && !load->_reported) {
        load->_reader = reader;
        load->_why = why;
    }
    return true;
}

std::string LoadReport::find(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(path);
    if (!fullPath.empty() && files->isFileExist(fullPath)) return fullPath;
    cannotLoad(path);
    return std::string();
}

void LoadReport::cannotLoad(const char* loader, const std::string& path) {
    LoadReport report(loader);
    report.cannotLoad(path);
}

const std::string& LoadReport::present(const char* loader, const std::string& path) {
    if (!path.empty() && !FileUtils::getInstance()->isFileExist(path)) cannotLoad(loader, path);
    return path;
}

} // namespace talvik2d
