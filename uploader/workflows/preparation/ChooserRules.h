#pragma once

#include <QString>
#include <cstdint>

struct Assessment;
struct GroupAssessment;

// Device preparation: the choices of the preparation chooser that need no window.

// Whether a group shows in the groups list: its name contains the filter (any letter case; an
// empty filter keeps all), and a not started or incomplete group only while its box is ticked.
// Groups of any other status always show.
bool groupShown(const GroupAssessment& group, const QString& nameFilter, bool notStarted, bool incomplete);

// What Next does on the selection page.
enum class SelectionNext {
    NothingSelected,     // neither a person nor a group
    EmptyGroup,          // the group has no members
    GroupComplete,       // every member already has a recorder
    LoadGroupMembers,    // show the group's members
    LoadUserAssessments, // look up the person's open assessments
};
SelectionNext selectionNext(const GroupAssessment* selectedGroup, std::int64_t selectedUserId);

// What Next does on the group members page.
enum class MemberNext { NothingTicked, MemberHasDevice, Prepare };
MemberNext memberNext(const Assessment* ticked);

// A group member: the person's name, else the user id.
QString memberName(const Assessment& assessment);
// "associated / size".
QString devicesPreparedText(const GroupAssessment& group);
