#pragma once

#include <string>

#include <new>

#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/armature/DataReaderHelper.h"

namespace talvikstudio {

// What the three format readers share.
namespace readerdetail {

// A new record of the parse. On the loader thread the request holds it until its completion on the main
// thread: a record the parse drops (one that a later one of the same name replaced) is not freed there, where
// a Ref's last release must not run (pool and script-host bookkeeping).
template <class T> T* newRecord(DataInfo* info) {
    T* record = new (std::nothrow) T();
    if (record && info && info->asyncStruct) {
        record->retain();
        info->heldRecords.push_back(record);
    }
    return record;
}
// Registers a record of the parse under its name and lets go of the parse's reference to it. On the loader thread
// that reference goes before the registry shows the record (the request's hold keeps it): from then on the main
// thread may retain and release it without the registry's lock, and the loader thread must not.
template <class T>
void registerRecord(T* record, void (ArmatureDataManager::*add)(const std::string&, T*, const std::string&),
                    DataInfo* info) {
    const bool held = info && info->asyncStruct;
    if (held) record->release();
    (ArmatureDataManager::getInstance()->*add)(record->name, record, info ? info->filename : std::string());
    if (!held) record->release();
}
// Main thread: lets go of the records a parse on the loader thread held.
void releaseHeldRecords(DataInfo* info);

bool autoLoadsSprites(const DataInfo* info);
// The base path of the request on the worker, of the file otherwise.
const std::string& requestBasePath(const DataInfo* info);
// A sprite sheet named by a file: queued for the main thread on the worker, added at once otherwise
// (checkFiles: only when both files exist and the list is no particle description).
void addNamedSpriteSheet(DataInfo* info, const std::string& entry, bool checkFiles);
// Below version 1.0 neighbouring key frames more than half a turn apart are brought together.
void unwrapSkews(MovementBoneData* movBoneData);
// Below version 0.3 a copy of the last key frame closes the list at the bone's duration.
void appendClosingFrame(MovementBoneData* movBoneData, DataInfo* info);
// Adds a decoded key frame (and releases the caller's reference); below version 0.3 frames carry a
// duration instead of a position, so the position is the bone's running total.
void addKeyFrame(MovementBoneData* movBoneData, FrameData* frame, const DataInfo* info);
// The version fixes once every key frame of a bone is read (JSON and binary forms).
void finishMovementBone(MovementBoneData* movBoneData, DataInfo* info);
// Saturating conversion (NaN gives 0): frame positions come from outside.
int clampToInt(double value);

} // namespace readerdetail

} // namespace talvikstudio
