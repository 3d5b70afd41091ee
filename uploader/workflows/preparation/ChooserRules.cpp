/*
 * Turns group, assessment and user data into the chooser's decisions and display texts, without
 * changing any of it.
 */
#include "workflows/preparation/ChooserRules.h"

#include "webservice/ServerRecords.h"

bool groupShown(const GroupAssessment& group, const QString& nameFilter, bool notStarted, bool incomplete) {
    if (!nameFilter.isEmpty() && !group.name.toLower().contains(nameFilter.toLower()))
        return false;
    if (group.status == None && !notStarted)
        return false;
    if (group.status == Some && !incomplete)
        return false;
    return true;
}

SelectionNext selectionNext(const GroupAssessment* selectedGroup, std::int64_t selectedUserId) {
    // A selected group takes precedence over a selected person.
    if (selectedGroup) {
        // Tested before completeness, because with size 0 the comparison 0 >= 0 would report an
        // empty group as complete.
        if (selectedGroup->size == 0)
            return SelectionNext::EmptyGroup;
        if (selectedGroup->devicesAssociated >= selectedGroup->size)
            return SelectionNext::GroupComplete;
        return SelectionNext::LoadGroupMembers;
    }
    // An id of 0 or below counts as no person.
    return selectedUserId > 0 ? SelectionNext::LoadUserAssessments : SelectionNext::NothingSelected;
}

MemberNext memberNext(const Assessment* ticked) {
    if (!ticked)
        return MemberNext::NothingTicked;
    return ticked->deviceName ? MemberNext::MemberHasDevice : MemberNext::Prepare;
}

QString memberName(const Assessment& assessment) {
    return assessment.nameOfUser ? *assessment.nameOfUser : QString::number(assessment.userId);
}

// Three recorders associated in a group of twelve give "3 / 12".
QString devicesPreparedText(const GroupAssessment& group) {
    return QStringLiteral("%1 / %2").arg(group.devicesAssociated).arg(group.size);
}
