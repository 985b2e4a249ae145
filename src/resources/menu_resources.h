#pragma once

/// Makes the program's menu resources known to the framework (CMenu::LoadMenu). The program
/// calls it once at start; so does the test support.
void RegisterResourceMenus();
