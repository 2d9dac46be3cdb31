-- Names of the transfer groups and destinations. The group names are the
-- titles the group editor shows and the data check quotes.

UPDATE tblGroup SET fldGroupName = '登録パターン Ａ' || char(0xFF10 + fldGroupNo) WHERE fldGroupNo BETWEEN 1 AND 5;
UPDATE tblGroup SET fldGroupName = 'ツリー案内１' WHERE fldGroupNo = 100;
UPDATE tblGroup SET fldGroupName = 'ツリー案内２－' || char(0xFF10 + fldGroupNo - 100)
    WHERE fldGroupNo BETWEEN 101 AND 109;
-- Level 3: 100 + 10 x level-2 dial + level-3 dial.
UPDATE tblGroup SET fldGroupName = 'ツリー案内３－' || char(0xFF10 + (fldGroupNo - 100) / 10)
                                   || '－' || char(0xFF10 + fldGroupNo % 10)
    WHERE fldGroupNo BETWEEN 111 AND 199;
UPDATE tblGroup SET fldGroupName = '工事試験' WHERE fldGroupNo = 50;

-- The first tree level and the installation test have one fixed guidance
-- channel each (their editors offer no other).
UPDATE tblGroup SET fldMessage = 20 WHERE fldGroupNo = 100;
UPDATE tblGroup SET fldMessage = 93 WHERE fldGroupNo = 50;

-- Destinations: numbers in full width like every other display text.
UPDATE tblTelephone SET fldName = '転送先' || CASE WHEN fldTelNo < 10 THEN char(0xFF10 + fldTelNo)
        ELSE char(0xFF10 + fldTelNo / 10) || char(0xFF10 + fldTelNo % 10) END
    WHERE fldTelNo BETWEEN 1 AND 50;
UPDATE tblTelephone SET fldName = '転送専用ｃ' || char(0xFF10 + fldTelNo - 100) WHERE fldTelNo BETWEEN 101 AND 105;
UPDATE tblTelephone SET fldName = '工事試験転送先' || char(0xFF10 + fldTelNo - 200) WHERE fldTelNo IN (201, 202);
