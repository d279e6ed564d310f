#include "device/LoadReport.h"

#include "device/FileUtils.h"
#include "runtime/Log.h"

namespace talvik2d {

namespace {
thread_local LoadReport* t_innermost = nullptr;
} // namespace

LoadReport::LoadReport(const char* loader) : _loader(loader), _outer(t_innermost) { t_innermost = this; }

LoadReport::~LoadReport() { t_innermost = _outer; }

void LoadReport::cannotLoad(const std::string& path) {
    if (path.empty()) return; // no file named: nothing to name
    LoadReport* load = this;
    for (;;) {
        if (!load->_loader) return; // a file the load can do without
        if (!load->_outer) break;
        load = load->_outer;
    }
    if (load->_reported) return;
    load->_reported = true;
    log("%s: cannot load %s", load->_loader, path.c_str());
}

void LoadReport::failed(const std::string& path) {
    if (!path.empty() && !FileUtils::getInstance()->isFileExist(path)) cannotLoad(path);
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
    LoadReport report(loader);
    report.failed(path);
    return path;
}

} // namespace talvik2d
