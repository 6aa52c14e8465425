<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>corvanectl</name>
    <message>
        <source>cannot write to standard output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>field %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ends with a line break</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ends with a blank</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 cannot be read as a field file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 is not a time hh:mm:ss (such as 06:30:00), so it never sounds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; %3; it sounds at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 items are set for the same second (%3); only &quot;%4&quot; is heard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>password: %1 cannot be used (%2), so manual mode stays locked; set the password again with corvanectl password, or delete the file to have none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type a folder of this PC (such as %1) in the path field of the recorder window (录音 in corvane, or quenlix) and press 确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>recording folder: %1 cannot be read (%2); %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>recording folder: %1 names no folder, so nothing can be recorded; %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>recording folder: %1 names %2, a folder of the old Windows PC, which this PC does not have; %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>recording folder: %1 names %2, which does not exist; create it, or %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>recording folder: %1 names %2, which is not a folder; %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>recording folder: %1 names %2, which this user cannot write; %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>folder: the bugle-call file &quot;%1&quot; is missing from %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>clock: the system clock is not synchronised by a time service, so calls sound by a clock that may be wrong; turn on time synchronisation (systemd-timesyncd, chrony or ntp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>clock: cannot tell whether the system clock is synchronised (%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
