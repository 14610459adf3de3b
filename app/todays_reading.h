// The reading plan at the catalogue and in the viewer: "R" opens the first
// chapter of the caller's day that is not read yet; while the caller reads
// it, each chapter whose last verse comes on screen is kept as read, the
// day is finished when all its chapters are, and the title bar shows the
// day and the streak. Progress is kept per caller in the bookmarks database.
#pragma once

#include <string>

namespace todays_reading {

/// "R" at the catalogue: today's reading, or one line saying why there is
/// none (no plan file, the plan read to its end, no index of chapters).
void Open();
/// Whether the viewer shows a day of the plan.
bool Active();
/// Marks the day's chapters whose last verse the page shows as read.
void NotePage();
/// "Day 3 of 365: 1 of 3 read, streak 2 days" for the title bar; "" outside
/// a plan's reading.
std::string TitleNote();
/// At the end of a book: opens the day's next chapter in another book, when
/// one is left to read.
void NextReading();

}  // namespace todays_reading
