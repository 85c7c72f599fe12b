// The File menu's scene commands, which the main window's menu items and members run: new,
// open, opening by path, reading part files, DXF drawings and scripts into the current layer,
// the question before a scene is replaced, the New command with its start panel and the
// wizard protocol. They reach the window through its CommonHost and FilesHost (fileshost.h) and
// do nothing without it.
#pragma once

#include <QString>
#include <cstdint>

void Mai_NewFile();
// 1 to go on with replacing the scene, 0 to stop.
int16_t Mai_AskSaveChanges();
// -1 to read the file; 0 when a file of a newer version was refused.
int16_t Mai_CheckFileVersion(const QString& path, int32_t offset);
// 1 when the scene file was read in place of the current scene.
int16_t Mai_LoadSceneFile(const QString& folder, const QString& name, int32_t offset);
// What follows a scene read: the texture question, the lights, the layout, the window's lists.
void afterSceneLoad();
void OpenMenu_Click();
// The file exists and can be read; autosave 1 for an autosave file, which keeps no path.
void openSceneByPath(const QString& file, int16_t autosave);
void ReadQzMenu_Click();
void Mai_ReadQzFile(const QString& folder, const QString& name, int32_t offset);
void ReadDxfMenu_Click();
void OpenScriptMenu_Click();

void InitMenu_Click();
// The wizard protocol: runs the program and builds its script into a new child part of a new
// scene; false (the scene untouched) when the wizard wrote no script.
bool Mai_RunWizard(const QString& program, int32_t wizardId, const QString& wizardName);
