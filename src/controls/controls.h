#pragma once
// Every control of the program's windows in one include.
#include "basic.h"
#include "dirlist.h"
#include "drivelist.h"
#include "filelist.h"
#include "formbase.h"
#include "hostnames.h"
#include "listbox.h"
#include "look.h"
#include "menu.h"
#include "pathbrowser.h"
#include "textbox.h"
#include "threed.h"
