// The About page: 25 lines of prose about the game.
#include "screens/about_screen.h"

namespace tarnwick::screens {

namespace {

// Each line is 76 characters; the last one closes with the prompt in columns 53 to 76.
constexpr std::array<std::string_view, 25> AboutPage{{
    "TARNWICK  is an adaptation of Dravelt,  a much older game,  with a number of",
    "enhancements on the same theme:  better cursor control, an allowance for the",
    "speed of your machine, added monsters and bonuses, and a permanent record of",
    "the top ten scores. The game is published together with its fully documented",
    "source  code,  as  a worked example of how such a program is built.  You are",
    "welcome  to  read  it,  to study it and to change it to suit your own taste:",
    "make  the pit deeper,  the aliens meaner or the bonuses richer,  or give the",
    "ship  new  tricks.  A  beginner who has never written a game before could do",
    "worse  than to take this one apart,  piece by piece,  and then to rewrite it",
    "from scratch as a first game of his or her own;  every routine is short, and",
    "each one does a single job that its comments explain in plain words, so that",
    "nothing needs to be guessed. A note to game designers: there are a few cour-",
    "tesies  that every game ought to offer its players,  and this one has all of",
    "them.  There  is  a  pause (press P during the game),  an escape (the Escape",
    "key),  a  rule  book,  an  allowance  for machines of different speeds,  the",
    "keeping of high scores, an easy quit to the operating system, and the chance",
    "to leave one game and to start another one at once. None of these is hard to",
    "provide,  and  together  they let the players forget the program and concen-",
    "trate  on  the  game  itself,  which  is all that they came for in the first",
    "place. You may pass this game on to others on these terms: if you change it,",
    "give  your  version  another name and say that it has been changed;  whoever",
    "passes the game on must include all of its files, and all of them unchanged;",
    "and no charge may be made for it.  Donations or picture postcards are always",
    "welcome,  and  every  one  of  them  will be answered;  please send them to:",
    "The Tarnwick Crew, Pit Control, Planet PC.          (Press any key to go on)",
}};

// Lines 1..23 end with a line end; line 24 has none, so that nothing scrolls, and line 25
// goes to the status row by a cursor move.
constexpr std::size_t LinesWithLineEnd = 23;
// Screen rows count from 1 while AboutPage counts from 0, so row 25 shows AboutPage[24], its last
// element.
constexpr int LastRow = 25;

}  // namespace

// The reference is to a constant that lasts as long as the program, so a caller may keep it and
// the views in it without a copy.
const std::array<std::string_view, 25>& aboutPageLines() { return AboutPage; }

void showAbout(console::Console& console) {
  console.clearScreen();
  // Prints AboutPage[0] to AboutPage[22]. The three print calls together cover the page only while
  // LinesWithLineEnd is two less than its size: with a 26th line, AboutPage[24] would be skipped,
  // because the last call takes the array's back.
  for (std::size_t i = 0; i < LinesWithLineEnd; ++i) console.printText(AboutPage[i], true);
  console.printText(AboutPage[LinesWithLineEnd]);
  // The line before was printed without a line end, so the cursor is not yet at the start of the
  // status row and has to be put there.
  console.moveCursor(LastRow, 1);
  console.printText(AboutPage.back());
  // Keys are not discarded first, so one typed before the page came up can end it at once. The
  // page stays on the screen afterwards, and the title menu clears it when it draws itself again.
  console.waitForKey();
}

}  // namespace tarnwick::screens
