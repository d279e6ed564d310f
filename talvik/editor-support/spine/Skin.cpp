#include "editor-support/spine/spine.h"

#include <cstring>

spSkin* spSkin_create(const char* name) {
    auto* self = SP_NEW(spSkin);
    self->name = spCopyText(name ? name : "");
    return self;
}

void spSkin_dispose(spSkin* self) {
    if (!self) return;
    spSkinEntry* entry = self->entries;
    while (entry) {
        spSkinEntry* next = entry->next;
        spAttachment_dispose(entry->attachment);
        SP_FREE(entry->name);
        SP_FREE(entry);
        entry = next;
    }
    SP_FREE(self->name);
    SP_FREE(self);
}

void spSkin_addAttachment(spSkin* self, int slotIndex, const char* name, spAttachment* attachment) {
    auto* entry = SP_NEW(spSkinEntry);
    entry->slotIndex = slotIndex;
    entry->name = spCopyText(name ? name : "");
    entry->attachment = attachment;
    entry->next = self->entries;
    self->entries = entry;
}

spAttachment* spSkin_getAttachment(const spSkin* self, int slotIndex, const char* name) {
    if (!self || !name) return nullptr;
    for (const spSkinEntry* entry = self->entries; entry; entry = entry->next)
        if (entry->slotIndex == slotIndex && std::strcmp(entry->name, name) == 0) return entry->attachment;
    return nullptr;
}

void spSkin_attachAll(const spSkin* self, spSkeleton* skeleton, const spSkin* oldSkin) {
    if (!oldSkin) return;
    for (const spSkinEntry* entry = oldSkin->entries; entry; entry = entry->next) {
        if (entry->slotIndex < 0 || entry->slotIndex >= skeleton->slotsCount) continue;
        spSlot* slot = skeleton->slots[entry->slotIndex];
        if (slot->attachment != entry->attachment) continue;
        if (spAttachment* attachment = spSkin_getAttachment(self, entry->slotIndex, entry->name))
            spSlot_setAttachment(slot, attachment);
    }
}
