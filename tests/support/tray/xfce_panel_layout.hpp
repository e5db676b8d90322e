#pragma once
// The desktop panel's layout for the tray tests: one panel at the top of the
// screen with a task list, a separator, the systray (which hosts
// StatusNotifierItems; "tessmar-tray" is a known item) and a clock, as
// xfce4-panel reads it from its settings channel "xfce4-panel".

#include <string_view>

namespace tessmar::tray::testing {

inline constexpr std::string_view kXfcePanelLayout = R"(<?xml version="1.0" encoding="UTF-8"?>

<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="false"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="icon-size" type="uint" value="24"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
        <value type="int" value="4"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
    <property name="plugin-2" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-3" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
      <property name="known-items" type="array">
        <value type="string" value="tessmar-tray"/>
      </property>
    </property>
    <property name="plugin-4" type="string" value="clock"/>
  </property>
</channel>
)";

}  // namespace tessmar::tray::testing
