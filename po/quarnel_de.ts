<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Texts</name>
    <message>
        <source>Error creating output file %s</source>
        <translation>Fehler beim Anlegen der Ausgabedatei %s</translation>
    </message>
    <message>
        <source>Disk may be full</source>
        <translation>Der Datenträger ist vielleicht voll</translation>
    </message>
    <message>
        <source>Error opening file %s</source>
        <translation>Fehler beim Öffnen der Datei %s</translation>
    </message>
    <message>
        <source>Error reading file %s</source>
        <translation>Fehler beim Lesen der Datei %s</translation>
    </message>
    <message>
        <source>3.5-inch floppy</source>
        <translation>3,5-Zoll-Diskette</translation>
    </message>
    <message>
        <source>E-mail, 10 MB</source>
        <translation>E-Mail, 10 MB</translation>
    </message>
    <message>
        <source>E-mail, 25 MB</source>
        <translation>E-Mail, 25 MB</translation>
    </message>
    <message>
        <source>CD-R, 700 MB</source>
        <translation>CD-R, 700 MB</translation>
    </message>
    <message>
        <source>FAT32, largest file</source>
        <translation>FAT32, größte Datei</translation>
    </message>
    <message>
        <source>DVD, single layer</source>
        <translation>DVD, einlagig</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>%s items were dropped: drop one file at a time</source>
        <translation>%s Objekte wurden abgelegt: legen Sie jeweils nur eine Datei ab</translation>
    </message>
    <message>
        <source>%s is not a file of this computer: drop a local file</source>
        <translation>%s ist keine Datei dieses Computers: legen Sie eine lokale Datei ab</translation>
    </message>
    <message>
        <source>%s is a folder: drop a file</source>
        <translation>%s ist ein Ordner: legen Sie eine Datei ab</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Error occured...</source>
        <translation>Ein Fehler ist aufgetreten...</translation>
    </message>
    <message>
        <source>The check file %s would be the file being divided itself: choose another name</source>
        <translation>Die Prüfdatei %s wäre die zu teilende Datei selbst: wählen Sie einen anderen Namen</translation>
    </message>
    <message>
        <source>Piece %s would be the file being divided itself: choose another name</source>
        <translation>Das Stück %s wäre die zu teilende Datei selbst: wählen Sie einen anderen Namen</translation>
    </message>
    <message>
        <source>Piece %s and the check file %s are one file: choose another name</source>
        <translation>Das Stück %s und die Prüfdatei %s sind eine einzige Datei: wählen Sie einen anderen Namen</translation>
    </message>
    <message>
        <source>Pieces %s and %s are one file: choose another name</source>
        <translation>Die Stücke %s und %s sind eine einzige Datei: wählen Sie einen anderen Namen</translation>
    </message>
    <message>
        <source>File %s alread exists, overwrite it ?</source>
        <translation>Die Datei %s existiert bereits. Überschreiben?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Common sizes</source>
        <translation>Übliche Größen</translation>
    </message>
    <message>
        <source>= %s piece</source>
        <extracomment>The count beside the piece size; %s is the number, its digits grouped as below.</extracomment>
        <translation>= %s Stück</translation>
    </message>
    <message>
        <source>= %s pieces</source>
        <translation>= %s Stück</translation>
    </message>
    <message>
        <source>,</source>
        <extracomment>What groups the digits of a count by three, as in &quot;1,748&quot;.</extracomment>
        <translation>.</translation>
    </message>
    <message>
        <source>Stop dividing?</source>
        <translation>Teilen abbrechen?</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>Sorry, error opening file %s</source>
        <translation>Leider ein Fehler beim Öffnen der Datei %s</translation>
    </message>
    <message>
        <source>Successful</source>
        <translation>Erfolgreich</translation>
    </message>
    <message>
        <source>Dividing stopped.
</source>
        <translation>Teilen abgebrochen.
</translation>
    </message>
    <message>
        <source>No piece was kept.</source>
        <translation>Kein Stück wurde behalten.</translation>
    </message>
    <message>
        <source>Kept: %s.</source>
        <translation>Behalten: %s.</translation>
    </message>
    <message>
        <source>Kept: %s to %s.</source>
        <translation>Behalten: %s bis %s.</translation>
    </message>
    <message>
        <source>Stop uniting?</source>
        <translation>Vereinen abbrechen?</translation>
    </message>
    <message>
        <source>Select file</source>
        <translation>Datei auswählen</translation>
    </message>
    <message>
        <source>The output %s is the piece %s itself: choose another output file</source>
        <translation>Die Ausgabe %s ist das Stück %s selbst: wählen Sie eine andere Ausgabedatei</translation>
    </message>
    <message>
        <source>Uniting files finished...</source>
        <translation>Vereinen der Dateien beendet...</translation>
    </message>
    <message>
        <source>Uniting stopped.
No output was written; the pieces are untouched.</source>
        <translation>Vereinen abgebrochen.
Es wurde keine Ausgabe geschrieben; die Stücke sind unberührt.</translation>
    </message>
    <message>
        <source>Uniting stopped.
Removed: %s, which held only a part of the pieces.
The pieces are untouched.</source>
        <translation>Vereinen abgebrochen.
Entfernt: %s, das nur einen Teil der Stücke enthielt.
Die Stücke sind unberührt.</translation>
    </message>
    <message>
        <source>Uniting stopped.
Not removed: %s, which holds only a part of the pieces; remove it yourself.
The pieces are untouched.</source>
        <translation>Vereinen abgebrochen.
Nicht entfernt: %s, das nur einen Teil der Stücke enthält; entfernen Sie es selbst.
Die Stücke sind unberührt.</translation>
    </message>
    <message>
        <source>Error writing file %s</source>
        <translation>Fehler beim Schreiben der Datei %s</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Symbolleiste</translation>
    </message>
    <message>
        <source>Cannot open the document %s:
%s</source>
        <translation>Das Dokument %s lässt sich nicht öffnen:
%s</translation>
    </message>
    <message>
        <source>Failed to create the main window.</source>
        <translation>Das Hauptfenster konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>Quarnel version 1.00</source>
        <translation>Quarnel Version 1.00</translation>
    </message>
    <message>
        <source>Free software under the GNU GPL 3 or later.</source>
        <translation>Freie Software unter der GNU GPL 3 oder später.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>About Quarnel</source>
        <translation>Info über Quarnel</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>File to divide</source>
        <translation>Zu teilende Datei</translation>
    </message>
    <message>
        <source>&amp;Divide file</source>
        <translation>&amp;Datei teilen</translation>
    </message>
    <message>
        <source>&amp;into</source>
        <translation>&amp;in</translation>
    </message>
    <message>
        <source>Piece base</source>
        <translation>Basisname der Stücke</translation>
    </message>
    <message>
        <source>File &amp;size (each)</source>
        <translation>&amp;Größe je Stück</translation>
    </message>
    <message>
        <source>Piece size</source>
        <translation>Stückgröße</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>Durch&amp;suchen...</translation>
    </message>
    <message>
        <source>Divide file</source>
        <translation>Datei teilen</translation>
    </message>
    <message>
        <source>Piece to unite</source>
        <translation>Zu vereinendes Stück</translation>
    </message>
    <message>
        <source>&amp;Unite file</source>
        <translation>Datei &amp;vereinen</translation>
    </message>
    <message>
        <source>Output file</source>
        <translation>Ausgabedatei</translation>
    </message>
    <message>
        <source>Unite File</source>
        <translation>Datei vereinen</translation>
    </message>
    <message>
        <source>&amp;Divide...	Ctrl+D</source>
        <translation>&amp;Teilen...	Strg+D</translation>
    </message>
    <message>
        <source>&amp;Unite...	Ctrl+U</source>
        <translation>&amp;Vereinen...	Strg+U</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>S&amp;ymbolleiste</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>&amp;Statusleiste</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>&amp;Info...</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Unite files into one large file
Unite</source>
        <translation>Dateien zu einer großen Datei vereinen
Vereinen</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Start a new, empty document
New</source>
        <translation>Ein neues, leeres Dokument beginnen
Neu</translation>
    </message>
    <message>
        <source>Divide / split file into smaller pieces
Split</source>
        <translation>Datei in kleinere Stücke teilen
Teilen</translation>
    </message>
    <message>
        <source>Close the document that is open
Close</source>
        <translation>Das geöffnete Dokument schließen
Schließen</translation>
    </message>
    <message>
        <source>Unite splitted files into one larger file
Unite</source>
        <translation>Geteilte Dateien zu einer größeren Datei vereinen
Vereinen</translation>
    </message>
    <message>
        <source>Save the document under a name of your choice
Save As</source>
        <translation>Das Dokument unter einem Namen Ihrer Wahl speichern
Speichern unter</translation>
    </message>
    <message>
        <source>Remove what is selected
Erase</source>
        <translation>Das Ausgewählte entfernen
Löschen</translation>
    </message>
    <message>
        <source>Remove the whole contents
Erase All</source>
        <translation>Den ganzen Inhalt entfernen
Alles löschen</translation>
    </message>
    <message>
        <source>Put a copy of the selection on the clipboard
Copy</source>
        <translation>Eine Kopie der Auswahl in die Zwischenablage legen
Kopieren</translation>
    </message>
    <message>
        <source>Move the selection onto the clipboard
Cut</source>
        <translation>Die Auswahl in die Zwischenablage verschieben
Ausschneiden</translation>
    </message>
    <message>
        <source>Search for a text
Find</source>
        <translation>Nach einem Text suchen
Suchen</translation>
    </message>
    <message>
        <source>Insert what the clipboard holds
Paste</source>
        <translation>Den Inhalt der Zwischenablage einfügen
Einfügen</translation>
    </message>
    <message>
        <source>Do the last action once more
Repeat</source>
        <translation>Die letzte Aktion noch einmal ausführen
Wiederholen</translation>
    </message>
    <message>
        <source>Replace a text by another one
Replace</source>
        <translation>Einen Text durch einen anderen ersetzen
Ersetzen</translation>
    </message>
    <message>
        <source>Select the whole document
Select All</source>
        <translation>Das ganze Dokument auswählen
Alles auswählen</translation>
    </message>
    <message>
        <source>Take back the last action
Undo</source>
        <translation>Die letzte Aktion zurücknehmen
Rückgängig</translation>
    </message>
    <message>
        <source>Do again what was taken back
Redo</source>
        <translation>Das Zurückgenommene wiederherstellen
Wiederherstellen</translation>
    </message>
    <message>
        <source>Cut the active window into panes
Split Window</source>
        <translation>Das aktive Fenster in Ausschnitte teilen
Fenster teilen</translation>
    </message>
    <message>
        <source>Display program information, version number and copyright
About</source>
        <translation>Programminformationen, Versionsnummer und Copyright anzeigen
Info</translation>
    </message>
    <message>
        <source>Quit the application; prompts to save documents
Exit</source>
        <translation>Die Anwendung beenden; fragt, ob Dokumente gespeichert werden sollen
Beenden</translation>
    </message>
    <message>
        <source>Move on to the next pane of the window
Next Pane</source>
        <translation>Zum nächsten Ausschnitt des Fensters wechseln
Nächster Ausschnitt</translation>
    </message>
    <message>
        <source>Move back to the previous pane of the window
Previous Pane</source>
        <translation>Zum vorigen Ausschnitt des Fensters zurückwechseln
Voriger Ausschnitt</translation>
    </message>
    <message>
        <source>EXT</source>
        <translation>ER</translation>
    </message>
    <message>
        <source>CAP</source>
        <translation>UF</translation>
    </message>
    <message>
        <source>NUM</source>
        <translation>NUM</translation>
    </message>
    <message>
        <source>SCRL</source>
        <translation>RF</translation>
    </message>
    <message>
        <source>OVR</source>
        <translation>ÜB</translation>
    </message>
    <message>
        <source>REC</source>
        <translation>MA</translation>
    </message>
    <message>
        <source>Show or hide the toolbar
Toggle ToolBar</source>
        <translation>Die Symbolleiste ein- oder ausblenden
Symbolleiste ein/aus</translation>
    </message>
    <message>
        <source>Show or hide the status bar
Toggle StatusBar</source>
        <translation>Die Statusleiste ein- oder ausblenden
Statusleiste ein/aus</translation>
    </message>
    <message>
        <source>Change how large the window is</source>
        <translation>Die Größe des Fensters ändern</translation>
    </message>
    <message>
        <source>Move the window to another place</source>
        <translation>Das Fenster an eine andere Stelle verschieben</translation>
    </message>
    <message>
        <source>Shrink the window to an icon</source>
        <translation>Das Fenster zu einem Symbol verkleinern</translation>
    </message>
    <message>
        <source>Enlarge the window to fill the screen</source>
        <translation>Das Fenster auf Bildschirmgröße vergrößern</translation>
    </message>
    <message>
        <source>Go on to the next document window</source>
        <translation>Zum nächsten Dokumentfenster wechseln</translation>
    </message>
    <message>
        <source>Go back to the previous document window</source>
        <translation>Zum vorigen Dokumentfenster zurückwechseln</translation>
    </message>
    <message>
        <source>Close the active window, offering to save its documents</source>
        <translation>Das aktive Fenster schließen und anbieten, seine Dokumente zu speichern</translation>
    </message>
    <message>
        <source>Bring the window back to its usual size</source>
        <translation>Das Fenster wieder auf seine normale Größe bringen</translation>
    </message>
    <message>
        <source>Switch to another task</source>
        <translation>Zu einer anderen Aufgabe wechseln</translation>
    </message>
    <message>
        <source>Removed: %s, unfinished.</source>
        <translation>Entfernt: %s, unvollständig.</translation>
    </message>
    <message>
        <source>Not removed: %s, unfinished; remove it before the pieces are united.</source>
        <translation>Nicht entfernt: %s, unvollständig; entfernen Sie es, bevor die Stücke vereint werden.</translation>
    </message>
    <message>
        <source>Status Bar</source>
        <translation>Statusleiste</translation>
    </message>
    <message>
        <source> or </source>
        <extracomment>Joins the last two of the units a size may name: &quot;K, M or G&quot;.</extracomment>
        <translation> oder </translation>
    </message>
    <message>
        <source>The piece size &quot;%s&quot; cannot divide: type a number of KB, or a number with %s (1400, 700M, 1.5G), that makes whole bytes, 1 or more</source>
        <translation>Mit der Stückgröße „%s“ lässt sich nicht teilen: geben Sie eine Zahl von KB ein, oder eine Zahl mit %s (1400, 700M, 1.5G), die ganze Bytes ergibt, 1 oder mehr</translation>
    </message>
    <message>
        <source>Line %s of the check file %s is not an xxh128sum line of one of these pieces</source>
        <translation>Zeile %s der Prüfdatei %s ist keine xxh128sum-Zeile eines dieser Stücke</translation>
    </message>
    <message>
        <source>The check file %s lists no piece</source>
        <translation>Die Prüfdatei %s nennt kein Stück</translation>
    </message>
    <message>
        <source>The check file %s lists %s twice</source>
        <translation>Die Prüfdatei %s nennt %s zweimal</translation>
    </message>
    <message>
        <source>The check file %s does not list %s</source>
        <translation>Die Prüfdatei %s nennt %s nicht</translation>
    </message>
    <message>
        <source>The output %s is the check file of these pieces: choose another output file</source>
        <translation>Die Ausgabe %s ist die Prüfdatei dieser Stücke: wählen Sie eine andere Ausgabedatei</translation>
    </message>
    <message>
        <source>The divide into these pieces did not finish: %s is left from it. Divide the file again, or remove that file to unite the pieces unchecked.</source>
        <translation>Das Teilen in diese Stücke wurde nicht beendet: %s ist davon übrig. Teilen Sie die Datei erneut, oder entfernen Sie diese Datei, um die Stücke ungeprüft zu vereinen.</translation>
    </message>
    <message>
        <source>There is no check file beside these pieces, so a missing or changed piece would go unseen. Unite them anyway?</source>
        <translation>Neben diesen Stücken liegt keine Prüfdatei, ein fehlendes oder verändertes Stück bliebe also unbemerkt. Trotzdem vereinen?</translation>
    </message>
    <message>
        <source>Every piece matched its line in the check file %s.</source>
        <translation>Jedes Stück stimmte mit seiner Zeile in der Prüfdatei %s überein.</translation>
    </message>
    <message>
        <source>The pieces were not checked: there was no check file beside them.</source>
        <translation>Die Stücke wurden nicht geprüft: neben ihnen lag keine Prüfdatei.</translation>
    </message>
    <message>
        <source>Piece %s does not match its line in %s</source>
        <translation>Das Stück %s stimmt nicht mit seiner Zeile in %s überein</translation>
    </message>
    <message>
        <source>No temporary name is left for the check file %s: %s to %s are there already, left by divides that did not finish; remove them</source>
        <translation>Für die Prüfdatei %s ist kein vorläufiger Name mehr frei: %s bis %s gibt es schon, übrig von Teilungen, die nicht beendet wurden; entfernen Sie sie</translation>
    </message>
    <message>
        <source>Removed: %s, which held only a part of the pieces.</source>
        <translation>Entfernt: %s, das nur einen Teil der Stücke enthielt.</translation>
    </message>
    <message>
        <source>Not removed: %s, which holds only a part of the pieces; remove it yourself.</source>
        <translation>Nicht entfernt: %s, das nur einen Teil der Stücke enthält; entfernen Sie es selbst.</translation>
    </message>
    <message>
        <source>Error allocating memory...</source>
        <translation>Fehler beim Belegen von Speicher...</translation>
    </message>
    <message>
        <source>The check file %s appeared during this divide: another divide into these pieces may be running. It is kept, and %s is left as the mark of this divide, which did not finish.</source>
        <translation>Die Prüfdatei %s ist während dieses Teilens entstanden: Womöglich teilt gerade ein anderer Lauf in dieselben Stücke. Sie bleibt erhalten, und %s bleibt als Zeichen dieses Teilens zurück, das nicht beendet wurde.</translation>
    </message>
    <message>
        <source>%s B/s</source>
        <extracomment>A speed under the bar; %s is a whole number of bytes a second.</extracomment>
        <translation>%s B/s</translation>
    </message>
    <message>
        <source>%s kB/s</source>
        <extracomment>A speed under the bar, 1000-based as file managers show it: %s is a number like 41.3.</extracomment>
        <translation>%s kB/s</translation>
    </message>
    <message>
        <source>%s MB/s</source>
        <translation>%s MB/s</translation>
    </message>
    <message>
        <source>%s GB/s</source>
        <translation>%s GB/s</translation>
    </message>
    <message>
        <source>.</source>
        <extracomment>The decimal mark of a speed, as in &quot;41.3 MB/s&quot;.</extracomment>
        <translation>,</translation>
    </message>
    <message>
        <source>%s s</source>
        <extracomment>A time left under the bar; each %s is a whole number.</extracomment>
        <translation>%s s</translation>
    </message>
    <message>
        <source>%s min %s s</source>
        <translation>%s min %s s</translation>
    </message>
    <message>
        <source>%s min</source>
        <translation>%s min</translation>
    </message>
    <message>
        <source>%s h</source>
        <translation>%s h</translation>
    </message>
    <message>
        <source>%s h %s min</source>
        <translation>%s h %s min</translation>
    </message>
    <message>
        <source>%s, about %s left</source>
        <extracomment>The line under the bar: the speed (41.3 MB/s), then the time left (1 min 20 s).</extracomment>
        <translation>%s, noch etwa %s</translation>
    </message>
    <message>
        <source>Speed and time left</source>
        <translation>Geschwindigkeit und verbleibende Zeit</translation>
    </message>
    <message>
        <source>Nothing was removed: the pieces had no check file to check %s against.</source>
        <translation>Nichts wurde entfernt: Die Stücke hatten keine Prüfdatei, an der %s zu prüfen wäre.</translation>
    </message>
    <message>
        <source>Nothing was removed: %s changed after it was united.</source>
        <translation>Nichts wurde entfernt: %s hat sich nach dem Vereinen geändert.</translation>
    </message>
    <message>
        <source>Nothing was removed: there was not memory enough to read %s back.</source>
        <translation>Nichts wurde entfernt: Der Speicher reichte nicht, um %s zurückzulesen.</translation>
    </message>
    <message>
        <source>Nothing was removed: %s could not be written to the disk for sure.</source>
        <translation>Nichts wurde entfernt: %s ließ sich nicht sicher auf die Platte schreiben.</translation>
    </message>
    <message>
        <source>Nothing was removed: %s could not be read back from the disk.</source>
        <translation>Nichts wurde entfernt: %s ließ sich nicht von der Platte zurücklesen.</translation>
    </message>
    <message>
        <source>Nothing was removed: read back from the disk, %s does not hold %s as its line in %s says.</source>
        <translation>Nichts wurde entfernt: Von der Platte zurückgelesen, enthält %s nicht %s, wie es dessen Zeile in %s sagt.</translation>
    </message>
    <message>
        <source>Nothing was removed: the check of %s was stopped.</source>
        <translation>Nichts wurde entfernt: Die Prüfung von %s wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Read back from the disk, %s matched every line. Removed: %s and the check file %s.</source>
        <translation>Von der Platte zurückgelesen, stimmte %s mit jeder Zeile überein. Entfernt: %s und die Prüfdatei %s.</translation>
    </message>
    <message>
        <source>Read back from the disk, %s matched every line. Removed: %s to %s and the check file %s.</source>
        <translation>Von der Platte zurückgelesen, stimmte %s mit jeder Zeile überein. Entfernt: %s bis %s und die Prüfdatei %s.</translation>
    </message>
    <message>
        <source>Nothing was removed: %s could not be removed.</source>
        <translation>Nichts wurde entfernt: %s ließ sich nicht entfernen.</translation>
    </message>
    <message>
        <source>Removed: %s.</source>
        <translation>Entfernt: %s.</translation>
    </message>
    <message>
        <source>Removed: %s to %s.</source>
        <translation>Entfernt: %s bis %s.</translation>
    </message>
    <message>
        <source>Not removed: %s, which changed after it was united, nor the files of the set after it; remove them yourself.</source>
        <translation>Nicht entfernt: %s, das sich nach dem Vereinen geändert hat, und die Dateien des Satzes danach; entfernen Sie sie selbst.</translation>
    </message>
    <message>
        <source>Not removed: %s, which could not be removed, nor the files of the set after it; remove them yourself.</source>
        <translation>Nicht entfernt: %s, das sich nicht entfernen ließ, und die Dateien des Satzes danach; entfernen Sie sie selbst.</translation>
    </message>
    <message>
        <source>&amp;Remove the pieces after uniting</source>
        <translation>Stücke nach dem Vereinen &amp;entfernen</translation>
    </message>
    <message>
        <source>The recovery file %s would be the file being divided itself: choose another name</source>
        <translation>Die Reparaturdatei %s wäre die zu teilende Datei selbst: wählen Sie einen anderen Namen</translation>
    </message>
    <message>
        <source>The recovery file %s and %s are one file: choose another name</source>
        <translation>Die Reparaturdatei %s und %s sind eine einzige Datei: wählen Sie einen anderen Namen</translation>
    </message>
    <message>
        <source>= too many pieces for recovery pieces, %s at most</source>
        <extracomment>Beside the recovery pieces, when the size makes more pieces than they can cover; %s: 32,768.</extracomment>
        <translation>= zu viele Stücke für Reparaturstücke, höchstens %s</translation>
    </message>
    <message>
        <source>= the 1 piece may be lost</source>
        <extracomment>Beside the recovery pieces: what 1 recovery piece buys for a file of one piece.</extracomment>
        <translation>= das eine Stück darf verloren gehen</translation>
    </message>
    <message>
        <source>= any 1 of %s pieces may be lost</source>
        <extracomment>Beside the recovery pieces: what 1 of them buys; %s is the number of pieces.</extracomment>
        <translation>= ein beliebiges der %s Stücke darf verloren gehen</translation>
    </message>
    <message>
        <source>= any %s of %s pieces may be lost</source>
        <extracomment>Beside the recovery pieces: what they buy; the first %s is their number, the second the pieces&apos;.</extracomment>
        <translation>= beliebige %s der %s Stücke dürfen verloren gehen</translation>
    </message>
    <message>
        <source>Recovery pieces can cover at most %s pieces, and this size makes %s: choose a larger size, or 0 recovery pieces</source>
        <translation>Reparaturstücke können höchstens %s Stücke schützen, und diese Größe ergibt %s: wählen Sie eine größere Größe oder 0 Reparaturstücke</translation>
    </message>
    <message>
        <source>There can be no more recovery pieces than pieces: type a number from 0 up to %s</source>
        <translation>Es kann nicht mehr Reparaturstücke als Stücke geben: geben Sie eine Zahl von 0 bis %s ein</translation>
    </message>
    <message>
        <source>The number of recovery pieces &quot;%s&quot; cannot be used: type a whole number from 0 (none) up to the number of pieces</source>
        <translation>Die Zahl der Reparaturstücke „%s“ ist nicht brauchbar: geben Sie eine ganze Zahl von 0 (keine) bis zur Zahl der Stücke ein</translation>
    </message>
    <message>
        <source>%s pieces are missing or damaged: %s, and the recovery pieces left can rebuild %s of them at most</source>
        <translation>%s Stücke fehlen oder sind beschädigt: %s, und die übrigen Reparaturstücke können höchstens %s davon wiederherstellen</translation>
    </message>
    <message>
        <source>1 piece is missing or damaged: %s, and no recovery piece is left to rebuild it</source>
        <translation>1 Stück fehlt oder ist beschädigt: %s, und kein Reparaturstück ist übrig, um es wiederherzustellen</translation>
    </message>
    <message>
        <source>%s pieces are missing or damaged: %s, and no recovery piece is left to rebuild them</source>
        <translation>%s Stücke fehlen oder sind beschädigt: %s, und kein Reparaturstück ist übrig, um sie wiederherzustellen</translation>
    </message>
    <message>
        <source>%s pieces are missing or damaged: %s, and no choice of the recovery pieces left can rebuild them</source>
        <translation>%s Stücke fehlen oder sind beschädigt: %s, und keine Auswahl der übrigen Reparaturstücke kann sie wiederherstellen</translation>
    </message>
    <message>
        <source>1 piece is missing or damaged: %s. Rebuild it from the recovery pieces?</source>
        <translation>1 Stück fehlt oder ist beschädigt: %s. Aus den Reparaturstücken wiederherstellen?</translation>
    </message>
    <message>
        <source>%s pieces are missing or damaged: %s. Rebuild them from the recovery pieces?</source>
        <translation>%s Stücke fehlen oder sind beschädigt: %s. Aus den Reparaturstücken wiederherstellen?</translation>
    </message>
    <message>
        <source>The pieces rebuilt from the recovery pieces are not those that were lost: a piece or a recovery piece changed while it was read</source>
        <translation>Die aus den Reparaturstücken wiederhergestellten Stücke sind nicht die verlorenen: ein Stück oder ein Reparaturstück hat sich beim Lesen geändert</translation>
    </message>
    <message>
        <source>Piece %s, rebuilt from the recovery pieces, does not match its line in the check file</source>
        <translation>Das aus den Reparaturstücken wiederhergestellte Stück %s passt nicht zu seiner Zeile in der Prüfdatei</translation>
    </message>
    <message>
        <source>Rebuilt from the recovery pieces: %s.</source>
        <translation>Aus den Reparaturstücken wiederhergestellt: %s.</translation>
    </message>
    <message>
        <source>Nothing was removed: pieces were rebuilt from the recovery pieces, so the set stays as it was found.</source>
        <translation>Nichts wurde entfernt: Stücke wurden aus den Reparaturstücken wiederhergestellt, darum bleibt der Satz, wie er vorgefunden wurde.</translation>
    </message>
    <message>
        <source>Also removed, of the recovery set: %s.</source>
        <translation>Ebenfalls entfernt, aus dem Reparatursatz: %s.</translation>
    </message>
    <message>
        <source>Kept, as no whole file of the recovery set of these pieces: %s.</source>
        <translation>Behalten, da keine vollständige Datei des Reparatursatzes dieser Stücke: %s.</translation>
    </message>
    <message>
        <source>%s to %s</source>
        <translation>%s bis %s</translation>
    </message>
    <message>
        <source>No temporary name is left for the recovery file %s: %s to %s are there already, left by divides that did not finish; remove them</source>
        <translation>Für die Reparaturdatei %s ist kein vorläufiger Name mehr frei: %s bis %s gibt es schon, übrig von Teilungen, die nicht beendet wurden; entfernen Sie sie</translation>
    </message>
    <message>
        <source>&amp;Recovery pieces</source>
        <translation>&amp;Reparaturstücke</translation>
    </message>
    <message>
        <source>Recovery pieces</source>
        <translation>Reparaturstücke</translation>
    </message>
    <message>
        <source>The recovery file %s appeared during this divide: another divide into these pieces may be running. It is kept, and this divide leaves no recovery file.</source>
        <translation>Die Reparaturdatei %s ist während dieses Teilens entstanden: Womöglich teilt gerade ein anderer Lauf in dieselben Stücke. Sie bleibt erhalten, und dieses Teilen hinterlässt keine Reparaturdatei.</translation>
    </message>
</context>
</TS>
